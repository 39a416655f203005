#pragma once
// The data navigator: a row of flat speed buttons that move through a dataset and edit
// it (first, prior, next, last, insert, delete, edit, post, cancel, refresh, apply
// updates, cancel updates), each enabled by the dataset's state (see NavigatorState).
// Buttons are laid out left to right, sharing the width equally. BeforeAction runs before
// a button acts (an EAbort there stops it silently), OnClick after.
//
//     auto* nav = new TDBNavigator(panel);
//     nav->setDataSource(dtsFrm);
//     nav->setVisibleButtons({TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, ...});
#include "platform/ui/NavigatorState.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class TDataSet;
class TDataSource;
class TSpeedButton;

class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget* parent = nullptr);
    ~TDBNavigator() override;

    TDataSource* dataSource() const;
    void setDataSource(TDataSource* source);
    TDataSet* dataSet() const;

    TNavButtonSet visibleButtons() const { return m_visible; }
    void setVisibleButtons(TNavButtonSet buttons);
    // Hint texts by button order; an empty or missing entry falls back to the default hint.
    QStringList hints() const { return m_hints; }
    void setHints(const QStringList& hints);
    QString hintOf(TNavigateBtn button) const;
    bool flat() const { return m_flat; }
    void setFlat(bool flat);
    bool confirmDelete() const { return m_confirmDelete; }
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }

    TSpeedButton* button(TNavigateBtn button) const { return m_buttons[size_t(button)]; }
    // Gives every button the glyph prefix + word (two images), e.g. "dbn_" + "PRIMERO".
    void loadGlyphs(const QString& prefix);

    // Acts as the button would when clicked (also when disabled: the caller decides).
    void btnClick(TNavigateBtn button);
    // Re-reads the dataset's state into the buttons' enabled flags.
    void updateButtons();
    NavigatorState state() const;

    std::function<void(TDBNavigator*, TNavigateBtn)> BeforeAction;
    std::function<void(TDBNavigator*, TNavigateBtn)> OnClick;

    // The glyph word of each button, as the suite's resources name them.
    static QString glyphWord(TNavigateBtn button);
    static QString defaultHint(TNavigateBtn button);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Link;
    void layoutButtons();
    void act(TNavigateBtn button);

    std::unique_ptr<Link> m_link;
    std::array<TSpeedButton*, kNavigateBtnCount> m_buttons{};
    TNavButtonSet m_visible = TNavButtonSet::standard();
    QStringList m_hints;
    bool m_flat = false;
    bool m_confirmDelete = true;
};
