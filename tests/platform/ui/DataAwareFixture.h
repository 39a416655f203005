/*
 * Builds a three-row table afresh for each test and leaves the cursor on the first row. The rows
 * differ on purpose: known codes first, then a null memo, then codes outside the usual pairs and a
 * null number.
 */
#pragma once
// A small in-memory course table behind a data source, for the data-aware widget tests.
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"

#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>

class DataAwareTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ds = std::make_unique<TClientDataSet>();
        ds->setName("QryCursos");
        ds->fieldDefs() = FieldDefs{
            FieldDef{"NOM_CURS", FieldType::String, 20},
            FieldDef{"EST_ACTU", FieldType::String, 1},
            FieldDef{"CUR_INEX", FieldType::String, 1},
            FieldDef{"NUM_HORA", FieldType::Integer, 0},
            FieldDef{"OBS_ERVA", FieldType::Memo, 0},
        };
        ds->createDataSet();
        addRow({"ALGEBRA", "S", "I", 40, "primera linea\nsegunda"});
        addRow({"BIOLOGIA", "N", "E", 12, QVariant()});
        addRow({"CALCULO", "X", "Z", QVariant(), "nota"});
        // Appending leaves the cursor on the last row, while tests start from ALGEBRA.
        ds->first();
        source = std::make_unique<TDataSource>();
        source->setDataSet(ds.get());
    }

    void addRow(const QVariantList& values)
    {
        ds->append();
        // Values go by position in fieldDefs; an invalid QVariant skips its field and so leaves it
        // null.
        for (int i = 0; i < values.size(); ++i)
            if (values[i].isValid())
                ds->fields()[i]->setValue(values[i]);
        ds->post();
    }

    TField* field(const char* name) const { return ds->fieldByName(name); }
    bool editing() const { return ds->state() == TDataSetState::Edit || ds->state() == TDataSetState::Insert; }

    // Declared before source, so the source that points at it is destroyed first.
    std::unique_ptr<TClientDataSet> ds;
    std::unique_ptr<TDataSource> source;
};
