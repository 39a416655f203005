// The graph library's C functions (tarvel/HwrGrafica.h): the chart window over the lent
// rows, a saved graph opened over them, and the windows that edit and delete saved graphs.
#include "tarvel/HwrGrafica.h"

#include "GraphWindow.h"
#include "SavedGraphs.h"
#include "SavedGraphsWindow.h"

#include "companions/CompanionData/CompanionStatement.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace {

const QString kTitle = QStringLiteral("Cubo / Gráficas");

// The caller's window as a parent for ours. The pointer must come from a QObject, because the cast
// from void* cannot check it; an object that is not a widget gives null, and the windows then open
// without a parent.
QWidget* parentOf(void* appWindow)
{
    return appWindow ? qobject_cast<QWidget*>(static_cast<QObject*>(appWindow)) : nullptr;
}

// Text from the caller, which must end in a zero; a null pointer gives a null QString.
QString text(const char16_t* t)
{
    return t ? QString::fromUtf16(t) : QString();
}

// Widgets need a QApplication, so a host with none, or with a QCoreApplication of another kind, is
// refused before any window is built.
bool ready(const TarvelCompanionData* data)
{
    return CompanionStatement::usable(data) && qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Writes the message to stderr as well as in a box, so that it also remains in the host's output.
// The box is modal: the call returns when the user closes it.
void report(QWidget* parent, const QString& message)
{
    std::fprintf(stderr, "HwrGrafica: %s\n", message.toLocal8Bit().constData());
    QMessageBox::critical(parent, kTitle, message);
}

// Runs f and returns its result, or 3 if it throws. The exported functions are called from outside
// the library, and no exception from f may cross that boundary. The exception's text goes to
// stderr, without a message box.
template <typename F>
int32_t guarded(F&& f)
{
    try {
        return f();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "HwrGrafica: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "HwrGrafica: unknown error\n");
    }
    return 3;
}

// The program's saved graphs; false, with the reason shown, when they cannot be read.
bool readSaved(QWidget* parent, const TarvelCompanionData* data, const QString& program, QList<SavedGraphs::Saved>* saved)
{
    // Filled by list() and appended to the message for the user.
    QString error;
    if (SavedGraphs::list(data, program, saved, &error))
        return true;
    report(parent, QStringLiteral("No fue posible leer las gráficas guardadas: ") + error);
    return false;
}

// Runs a command of the saved graphs over the program's list of them, read first; a library
// not ready is 1, a list that cannot be read 3 (with the reason shown).
template <typename F>
int32_t withSavedGraphs(void* appWindow, const TarvelCompanionData* data, const QString& program, F&& command)
{
    if (!ready(data))
        return 1;
    return guarded([&]() -> int32_t {
        // saved lives in this frame until command returns. The commands run their windows with
        // exec(), so the signal handlers can hold references to it.
        QWidget* parent = parentOf(appWindow);
        QList<SavedGraphs::Saved> saved;
        if (!readSaved(parent, data, program, &saved))
            return 3;
        return command(parent, saved);
    });
}

// Opens the chart window and waits until it is closed. Without a definition the window keeps the
// first chart it draws by itself.
int32_t openWindow(QWidget* parent, const TarvelCompanionData* data, TarvelDataStatement* rows, const QString& program,
                   const QString& user, const GraphDefinition* definition)
{
    // Declared before the window, which refers to it, and so destroyed after it.
    RowCache cache(data, rows);
    GraphWindow window(parent, data, cache, program, user);
    if (definition)
        window.setDefinition(*definition);
    window.exec();
    return 0;
}

} // namespace

// A new graph over the lent rows, which are used until the window closes and must stay open that
// long. Returns 0 after the window closes, 1 if the library is not ready and 3 on an exception.
TARVEL_COMPANION_EXPORT int32_t FGenerarGrafica(void* appWindow, const TarvelCompanionData* data, TarvelDataStatement* rows,
                                                const char16_t* program, const char16_t* user)
{
    if (!ready(data))
        return 1;
    return guarded([&] { return openWindow(parentOf(appWindow), data, rows, text(program), text(user), nullptr); });
}

// Opens saved graph number graph over the lent rows. Returns 2, with the reason shown, if the
// program's list lacks that number, its definition is not valid or the rows lack a field it uses;
// 1 and 3 are as in withSavedGraphs.
TARVEL_COMPANION_EXPORT int32_t FAbrirGraficaDinamica(void* appWindow, const TarvelCompanionData* data, int16_t graph,
                                                      const char16_t* program, TarvelDataStatement* rows)
{
    return withSavedGraphs(appWindow, data, text(program), [&](QWidget* parent, QList<SavedGraphs::Saved>& saved) -> int32_t {
        const SavedGraphs::Saved* found = nullptr;
        for (const SavedGraphs::Saved& s : saved)
            if (s.number == graph)
                found = &s;
        if (!found || !found->definition.isValid()) {
            report(parent, QStringLiteral("La gráfica número %1 no existe o su definición no es válida.").arg(graph));
            return 2;
        }
        RowCache cache(data, rows);
        // Just the names are filled in, which is enough to look for missing fields; no value has
        // been read at this point. Without this check setDefinition() would quietly replace a
        // missing category with the first field.
        RowColumns columns;
        columns.names = cache.fieldNames();
        const QStringList missing = missingFields(columns, found->definition);
        if (!missing.isEmpty()) {
            report(parent, QStringLiteral("La gráfica \"%1\" usa campos que no están en los datos consultados: %2.")
                               .arg(found->name, missing.join(QStringLiteral(", "))));
            return 2;
        }
        GraphDefinition d = found->definition;
        // The saved name takes the place of the title inside the definition, so the chart's
        // heading and the name box show the name the graph is listed under.
        d.title = found->name;
        GraphWindow window(parent, data, cache, text(program), QString());
        window.setDefinition(d);
        window.exec();
        return 0;
    });
}

// Changes the name and chart type of saved graphs; the category, series and values stay as stored.
// The window remains open after an update, so several graphs can be edited in one call.
TARVEL_COMPANION_EXPORT int32_t FEditarGraficaDinamica(void* appWindow, const TarvelCompanionData* data,
                                                       const char16_t* program)
{
    // A local copy, because the click handler below refers to it while exec() runs.
    const QString prog = text(program);
    return withSavedGraphs(appWindow, data, prog, [&](QWidget* parent, QList<SavedGraphs::Saved>& saved) -> int32_t {
        SavedGraphsWindow w(parent, "FrmEditarGrafica", QStringLiteral("Editar Gráficas Dinámicas"),
                            QStringLiteral("Seleccione la gráfica a editar :"), saved);
        QListWidget* list = w.list();
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Nuevo nombre:"), &w));
        auto* name = new QLineEdit(&w);
        name->setObjectName(QStringLiteral("EdtNombre"));
        name->setMaxLength(50);
        row->addWidget(name, 1);
        auto* kind = new QComboBox(&w);
        kind->setObjectName(QStringLiteral("CmbTipo"));
        // Each entry carries its enum value as data. The handlers look it up by that value, so the
        // order of the entries does not matter to them.
        for (ChartKind k : {ChartKind::Bars, ChartKind::StackedBars, ChartKind::Lines, ChartKind::Pie})
            kind->addItem(chartKindName(k), int(k));
        row->addWidget(kind);
        w.addRow(row);
        auto* update = w.button("BtnActualizar", QStringLiteral("&Actualizar"));
        // Disabled until a graph is chosen from the list.
        update->setEnabled(false);
        auto* close = w.button("BtnSalir", QStringLiteral("&Salir"));
        w.finish(update, close, QSize(420, 320));
        // The row serves as an index into saved, so the list must keep the order of saved. A row
        // of -1 means that nothing is current. The widget pointers are captured by value, while
        // saved is captured by reference.
        QObject::connect(list, &QListWidget::currentRowChanged, &w, [&, name, kind, update](int r) {
            if (r < 0 || r >= saved.size())
                return;
            name->setText(saved[r].name);
            kind->setCurrentIndex(kind->findData(int(saved[r].definition.kind)));
            update->setEnabled(true);
        });
        QObject::connect(update, &QPushButton::clicked, &w, [&, list, name, kind] {
            const int r = list->currentRow();
            if (r < 0 || r >= saved.size())
                return;
            const QString newName = name->text().trimmed();
            if (newName.isEmpty()) {
                QMessageBox::information(&w, w.windowTitle(), QStringLiteral("Nuevo Nombre de la Gráfica Inválido."));
                return;
            }
            // Works on a copy, so a failed update leaves the entry in saved as it was.
            GraphDefinition d = saved[r].definition;
            d.kind = ChartKind(kind->currentData().toInt());
            QString why;
            if (!SavedGraphs::update(data, prog, saved[r].number, newName, d, &why)) {
                report(&w, QStringLiteral("No fue posible actualizar la gráfica: ") + why);
                return;
            }
            // The stored graph has been changed by now; the entry and its line in the list follow,
            // so choosing the graph again shows the new name and type.
            saved[r].name = newName;
            saved[r].definition = d;
            list->item(r)->setText(SavedGraphsWindow::itemText(saved[r].number, newName));
        });
        QObject::connect(close, &QPushButton::clicked, &w, &QDialog::accept);
        w.exec();
        return 0;
    });
}

// Deletes one or more of the program's saved graphs after a confirmation. The library's checks and
// the reading of the list are those of withSavedGraphs.
TARVEL_COMPANION_EXPORT int32_t FEliminarGraficaDinamica(void* appWindow, const TarvelCompanionData* data,
                                                         const char16_t* program)
{
    const QString prog = text(program);
    return withSavedGraphs(appWindow, data, prog, [&](QWidget* parent, QList<SavedGraphs::Saved>& saved) -> int32_t {
        SavedGraphsWindow w(parent, "FrmEliminarGrafica", QStringLiteral("Eliminar Gráficas Dinámicas"),
                            QStringLiteral("Seleccione las gráficas a eliminar :"), saved);
        QListWidget* list = w.list();
        // Several graphs can be chosen with Ctrl or Shift.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        auto* remove = w.button("BtnEliminar", QStringLiteral("&Eliminar"));
        auto* close = w.button("BtnCancelar", QStringLiteral("&Cancelar"));
        w.finish(remove, close, QSize(380, 300));
        int32_t result = 0;
        QObject::connect(remove, &QPushButton::clicked, &w, [&, list] {
            // The graphs' numbers come from the items themselves, not from their rows, and go to a
            // single call of remove().
            QList<int> numbers;
            for (QListWidgetItem* item : list->selectedItems())
                numbers << item->data(Qt::UserRole).toInt();
            if (numbers.isEmpty())
                return;
            // An answer other than Yes returns to the window with the selection intact.
            if (QMessageBox::question(&w, w.windowTitle(), QStringLiteral("¿Desea eliminar las gráficas seleccionadas?"))
                != QMessageBox::Yes)
                return;
            QString why;
            if (!SavedGraphs::remove(data, prog, numbers, &why)) {
                report(&w, QStringLiteral("No fue posible eliminar las gráficas: ") + why);
                result = 3;
                return;
            }
            // Closes on success, so the list does not go on showing graphs that have been deleted.
            w.accept();
        });
        QObject::connect(close, &QPushButton::clicked, &w, &QDialog::reject);
        w.exec();
        return result;
    });
}
