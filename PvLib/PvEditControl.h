#pragma once
// The edit control the library's edits are built on: a plain-text field, single-
// line unless made multi-line, that never changes its own text. Every change the
// user asks for (typing, Backspace and Delete, cut, paste by key, menu or middle
// button, an input method's commit string) reaches OnUserEdit as one explicit
// range and its replacement; the edit decides what the field then shows. There
// is no undo, so what is shown cannot drift from what an edit keeps.
#include "PvLib/PvLibApi.h"

#include <QPlainTextEdit>
#include <functional>

class PVLIB_API PvEditControl : public QPlainTextEdit {
    Q_OBJECT
    // The text as the program reads and writes it (the number behind a mask,
    // the content behind a no-name text), for code that knows only the property.
    Q_PROPERTY(QString windowText READ ProgramText WRITE SetProgramText)
public:
    enum class EditCause { Typed, Backspace, Delete, Cut, Paste, InputMethod, Clear };

    explicit PvEditControl(QWidget* parent = nullptr);
    ~PvEditControl() override;

    void SetMultiLine(bool on);
    bool IsMultiLine() const { return m_multiLine; }

    // The text shown and the selection, in the field's positions.
    const QString& Display() const { return m_display; }
    int SelStart() const;
    int SelEnd() const;
    void SetSel(int start, int end);

    // Shows a text and a selection without passing it through OnUserEdit.
    void ShowDisplay(const QString& text, int selStart, int selEnd);

    // The commands of the context menu and the keys, for menus of one's own.
    void Cut();
    void Paste();
    void Clear();

    // The control's own character limit (0: none).
    int ControlLimit() const { return m_controlLimit; }

    virtual QString ProgramText() const { return m_display; }
    virtual void SetProgramText(const QString& text) { ShowDisplay(text, 0, 0); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The standard beep an overflow gives; tests replace it to count beeps.
    static void Beep();
    static void SetBeepHandler(std::function<void()> handler);

signals:
    // A change the user made (not one the program made with ShowDisplay).
    void userEdited();

protected:
    // Replaces [start, end) of the display by text. The default keeps the
    // control's character limit and shows the result with the caret after it.
    virtual void OnUserEdit(int start, int end, const QString& text, EditCause cause);
    // Cuts `text` so that the display stays within the control's limit when it
    // replaces `replacedLength` characters.
    QString WithinControlLimit(const QString& text, int replacedLength) const;
    void SetControlLimit(int limit) { m_controlLimit = limit < 0 ? 0 : limit; }

    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RequestEdit(int start, int end, QString text, EditCause cause);
    void UndoForeignChange();
    void UpdateLineMode();

    QString m_display;
    bool m_multiLine = false;
    bool m_showing = false;
    bool m_foreignChange = false;
    int m_controlLimit = 0;
};
