/*
 * Gives grid tests a small dataset with known rows, linked through a data source to a grid of
 * fixed size. SetUp builds the chain from the dataset outwards and TearDown frees the grid first.
 * The shared session context is cleared at both ends, so nothing in it passes from one test to the
 * next.
 */
#pragma once
// A course table of a few rows behind a data source, shown in a TTarvelDBgrid.
#include "components/TTarvelDBgrid.h"
#include "session/TSessionContext.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGridColumns.h"

#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>

class GridTest : public ::testing::Test {
public:
    void SetUp() override
    {
        sessionContext().clear();
        ds = std::make_unique<TClientDataSet>();
        ds->setName("QryCursos");
        ds->fieldDefs() = FieldDefs{
            FieldDef{"COD_EMPR", FieldType::Smallint, 0},
            FieldDef{"NOM_CURS", FieldType::String, 20},
            FieldDef{"NUM_HORA", FieldType::Integer, 0},
            FieldDef{"OBS_CURS", FieldType::String, 20},
        };
        ds->createDataSet();
        addRow({7, "ALGEBRA", 40, "primero"});
        addRow({7, "BIOLOGIA", 12, QVariant()});
        addRow({7, "CALCULO", QVariant(), "tercero"});
        // Adding rows leaves the cursor on the last one, so it goes back to ALGEBRA before the
        // grid is linked.
        ds->first();
        source = std::make_unique<TDataSource>();
        source->setDataSet(ds.get());
        grid = std::make_unique<TTarvelDBgrid>();
        grid->setDataSource(source.get());
        grid->resize(500, 200);
    }

    void TearDown() override
    {
        grid.reset();
        sessionContext().clear();
    }

    // Values follow the order of the field definitions, and there must not be more of them than
    // fields. An invalid value is skipped, which leaves that field null.
    void addRow(const QVariantList& values)
    {
        ds->append();
        for (int i = 0; i < values.size(); ++i)
            if (values[i].isValid())
                ds->fields()[i]->setValue(values[i]);
        ds->post();
    }

    // The columns' index of a field.
    int columnOf(const char* field) const
    {
        for (int i = 0; i < grid->columns()->count(); ++i)
            if (grid->columns()->items(i)->fieldName() == QLatin1String(field))
                return i;
        // No column shows the field; callers must check for this before using the index.
        return -1;
    }

    std::unique_ptr<TClientDataSet> ds;
    std::unique_ptr<TDataSource> source;
    std::unique_ptr<TTarvelDBgrid> grid;
};
