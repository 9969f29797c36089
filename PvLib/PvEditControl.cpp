/*
 * Takes user edits away from QPlainTextEdit and turns them into a range and a replacement. Keys,
 * paste, input methods and the menu meet in RequestEdit, which normalises the request and hands it
 * to the virtual OnUserEdit; the default there ends in ShowDisplay, which writes the document.
 * m_display is the reference copy, and its indexes serve as document positions. A change that
 * reaches the document by another way sets m_foreignChange, and UndoForeignChange then writes
 * m_display back.
 */
#include "PvLib/PvEditControl.h"

#include "Platform/Ui/Text.h"
#include "Resources/TextIds.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// One handler for all controls, built on the first call, so it can be set at any point of static
// initialisation.
std::function<void()>& BeepHandler()
{
    static std::function<void()> handler;
    return handler;
}

constexpr int kDefaultWidth = 150;


bool IsLineBreak(QChar c) { return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator; }

} // namespace

PvEditControl::PvEditControl(QWidget* parent) : QPlainTextEdit(parent)
{
    setUndoRedoEnabled(false);
    setTabChangesFocus(true);
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    document()->setDocumentMargin(2);
    // ShowDisplay holds m_showing while it writes, so only changes made by something else are
    // marked as foreign.
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if (!m_showing && (removed != 0 || added != 0))
            m_foreignChange = true;
    });
    UpdateLineMode();
}

PvEditControl::~PvEditControl() = default;

void PvEditControl::SetMultiLine(bool on)
{
    if (m_multiLine == on)
        return;
    m_multiLine = on;
    UpdateLineMode();
}

void PvEditControl::UpdateLineMode()
{
    if (m_multiLine) {
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // sizeHint reads m_multiLine, so the flag must be set before this runs. Equal minimum and
        // maximum pin the field to one line.
        const int h = sizeHint().height();
        setMinimumHeight(h);
        setMaximumHeight(h);
    }
    updateGeometry();
}

QSize PvEditControl::sizeHint() const
{
    // With a line spacing of 16, a frame of 1 and the margin of 2, chrome is 6: the hint is 156 by
    // 22 for a single line and 156 by 70 for multi-line.
    const int line = fontMetrics().lineSpacing();
    const int chrome = 2 * frameWidth() + 2 * static_cast<int>(document()->documentMargin());
    if (m_multiLine)
        return {kDefaultWidth + chrome, 4 * line + chrome};
    return {kDefaultWidth + chrome, line + chrome};
}

QSize PvEditControl::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return {40, m_multiLine ? fontMetrics().lineSpacing() * 2 : hint.height()};
}

void PvEditControl::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // The base class may have scrolled while laying out; a single-line field must stay at its only
    // line, as it has no scroll bar to get back with.
    if (!m_multiLine)
        verticalScrollBar()->setValue(0);
}

int PvEditControl::SelStart() const { return textCursor().selectionStart(); }
int PvEditControl::SelEnd() const { return textCursor().selectionEnd(); }

void PvEditControl::SetSel(int start, int end)
{
    // A negative or too large position means the end of the text, so SetSel(0, -1) selects
    // everything. start becomes the anchor and end the caret.
    const int n = static_cast<int>(m_display.size());
    if (start < 0 || start > n)
        start = n;
    if (end < 0 || end > n)
        end = n;
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void PvEditControl::ShowDisplay(const QString& text, int selStart, int selEnd)
{
    // An unchanged text is not written again, unless a foreign change made the document differ
    // from m_display.
    if (text != m_display || m_foreignChange) {
        // contentsChange fires inside setPlainText, so the flag has to be up before the call and
        // down only after it.
        m_showing = true;
        m_display = text;
        setPlainText(text);
        m_showing = false;
        m_foreignChange = false;
    }
    // Comes last because setPlainText resets the cursor, and because SetSel measures against the
    // new m_display.
    SetSel(selStart, selEnd);
}

QString PvEditControl::WithinControlLimit(const QString& text, int replacedLength) const
{
    if (m_controlLimit <= 0)
        return text;
    // The replaced characters free their room: limit 10, 8 shown and 3 replaced leave 10 - (8 - 3)
    // = 5.
    const int room = m_controlLimit - (static_cast<int>(m_display.size()) - replacedLength);
    if (room <= 0)
        return {};
    if (text.size() <= room)
        return text;
    int keep = room;
    // Never keeps the first half of a surrogate pair without the second; one character fewer is
    // taken instead.
    if (keep > 0 && text[keep - 1].isHighSurrogate())
        --keep;
    return text.left(keep);
}

void PvEditControl::OnUserEdit(int start, int end, const QString& text, EditCause)
{
    // An overflow shortens the insertion and beeps, but the selected range is still replaced by
    // what fits.
    const QString kept = WithinControlLimit(text, end - start);
    if (kept.size() < text.size())
        Beep();
    QString shown = m_display;
    shown.replace(start, end - start, kept);
    const int caret = start + static_cast<int>(kept.size());
    ShowDisplay(shown, caret, caret);
}

void PvEditControl::RequestEdit(int start, int end, QString text, EditCause cause)
{
    if (isReadOnly())
        return;
    const int n = static_cast<int>(m_display.size());
    // end is clamped against the clamped start, so the range can't be reversed and the length
    // passed on is never negative.
    start = std::clamp(start, 0, n);
    end = std::clamp(end, start, n);
    if (!m_multiLine) {
        // A single-line field takes a pasted text up to its first line break.
        for (qsizetype i = 0; i < text.size(); ++i)
            if (IsLineBreak(text[i])) {
                text.truncate(i);
                break;
            }
    } else {
        // CR LF goes first so that it counts as one break. Each LF then matches one block boundary
        // of the document, which keeps indexes into m_display equal to cursor positions.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QChar::ParagraphSeparator, u'\n');
        text.replace(QChar::LineSeparator, u'\n');
    }
    // Nothing to remove and nothing to insert: no edit is reported, for example when a pasted text
    // starts with a line break in a single-line field.
    if (start == end && text.isEmpty())
        return;
    OnUserEdit(start, end, text, cause);
    // Emitted after OnUserEdit, so a slot that reads Display() or ProgramText() gets the outcome
    // of the edit.
    emit userEdited();
}

void PvEditControl::UndoForeignChange()
{
    if (!m_foreignChange)
        return;
    // The selection is read before the rewrite resets it, and limited to m_display because the
    // document may be longer at this moment.
    const int s = SelStart(), e = SelEnd();
    ShowDisplay(m_display, std::min(s, static_cast<int>(m_display.size())),
                std::min(e, static_cast<int>(m_display.size())));
}

void PvEditControl::Cut()
{
    const int s = SelStart(), e = SelEnd();
    if (s == e || isReadOnly())
        return;
    // The clipboard is filled first, while the range still refers to the text that is about to go.
    QGuiApplication::clipboard()->setText(m_display.mid(s, e - s));
    RequestEdit(s, e, {}, EditCause::Cut);
}

void PvEditControl::Paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data != nullptr)
        insertFromMimeData(data);
}

void PvEditControl::Clear()
{
    const int s = SelStart(), e = SelEnd();
    if (s != e)
        RequestEdit(s, e, {}, EditCause::Clear);
}

bool PvEditControl::canInsertFromMimeData(const QMimeData* source) const
{
    return source != nullptr && source->hasText();
}

// QPlainTextEdit's own paste paths call this virtual too, so overriding it brings them to
// RequestEdit instead of straight into the document.
void PvEditControl::insertFromMimeData(const QMimeData* source)
{
    if (source == nullptr || !source->hasText())
        return;
    RequestEdit(SelStart(), SelEnd(), source->text(), EditCause::Paste);
}

void PvEditControl::keyPressEvent(QKeyEvent* event)
{
    const int s = SelStart(), e = SelEnd();
    // Swallowed here so that neither the base class nor a parent acts on them.
    if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
        event->accept();
        return;
    }
    if (event == QKeySequence::Cut) {
        Cut();
        event->accept();
        return;
    }
    if (event == QKeySequence::Paste) {
        Paste();
        event->accept();
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!m_multiLine || (event->modifiers() & Qt::ControlModifier)) {
            event->ignore(); // for the dialog's default button
            return;
        }
        RequestEdit(s, e, QStringLiteral("\n"), EditCause::Typed);
        event->accept();
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        const bool back = key == Qt::Key_Backspace;
        if (event->modifiers() & Qt::ShiftModifier && !back && s != e) {
            Cut(); // Shift+Delete
            event->accept();
            return;
        }
        int from = s, to = e;
        if (from == to) {
            // textCursor() returns a copy, so extending it leaves the visible selection alone.
            // Ctrl+Backspace at the end of "ab cde" moves from 6 to 3 and removes [3, 6). At the
            // edge of the text the copy doesn't move, and no edit is requested.
            QTextCursor c = textCursor();
            const bool word = event->modifiers() & Qt::ControlModifier;
            c.movePosition(back ? (word ? QTextCursor::PreviousWord : QTextCursor::PreviousCharacter)
                                : (word ? QTextCursor::NextWord : QTextCursor::NextCharacter),
                           QTextCursor::KeepAnchor);
            from = c.selectionStart();
            to = c.selectionEnd();
        }
        if (from != to)
            RequestEdit(from, to, {}, back ? EditCause::Backspace : EditCause::Delete);
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    // Control and Meta combinations fall through to the base class as commands. A tab is text only
    // in a multi-line field whose tabChangesFocus has been turned off; the constructor turns it
    // on.
    if (!command && !text.isEmpty() && (text[0].isPrint() || (text[0] == u'\t' && m_multiLine && !tabChangesFocus()))) {
        RequestEdit(s, e, text, EditCause::Typed);
        event->accept();
        return;
    }
    // Moving, selecting, copying: the control's own. Anything that would still
    // change the text is refused.
    QPlainTextEdit::keyPressEvent(event);
    UndoForeignChange();
}

void PvEditControl::inputMethodEvent(QInputMethodEvent* event)
{
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    if (!event->commitString().isEmpty() || event->replacementLength() != 0) {
        int s = SelStart(), e = SelEnd();
        // replacementStart counts from the caret: caret 5, start -2 and length 2 give the range
        // [3, 5). An existing selection takes precedence and is replaced as it is.
        if (event->replacementLength() != 0 && s == e) {
            s = std::max(0, s + event->replacementStart());
            e = std::min(static_cast<int>(m_display.size()), s + event->replacementLength());
        }
        RequestEdit(s, e, event->commitString(), EditCause::InputMethod);
        // The composition that goes on is shown by the control, outside the text.
        QInputMethodEvent rest(event->preeditString(), event->attributes());
        // rest carries no commit string; passing on the original event would insert the committed
        // text a second time.
        QPlainTextEdit::inputMethodEvent(&rest);
    } else {
        QPlainTextEdit::inputMethodEvent(event);
    }
    UndoForeignChange();
}

void PvEditControl::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const bool selected = SelStart() != SelEnd();
    const bool writable = !isReadOnly();
    QAction* cut = menu.addAction(ui::ResText(textid::IDS_EDIT_CUT), this, &PvEditControl::Cut);
    cut->setEnabled(selected && writable);
    QAction* copy = menu.addAction(ui::ResText(textid::IDS_EDIT_COPY), this, [this] { QPlainTextEdit::copy(); });
    copy->setEnabled(selected);
    QAction* paste = menu.addAction(ui::ResText(textid::IDS_EDIT_PASTE), this, &PvEditControl::Paste);
    // The clipboard may offer no data at all, hence the null test before hasText.
    paste->setEnabled(writable && QGuiApplication::clipboard()->mimeData() != nullptr &&
                      QGuiApplication::clipboard()->mimeData()->hasText());
    QAction* del = menu.addAction(ui::ResText(textid::IDS_EDIT_CLEAR), this, &PvEditControl::Clear);
    del->setEnabled(selected && writable);
    menu.addSeparator();
    QAction* all = menu.addAction(ui::ResText(textid::IDS_EDIT_SELECT_ALL), this, [this] { SetSel(0, -1); });
    all->setEnabled(!m_display.isEmpty());
    menu.exec(event->globalPos());
    event->accept();
}

void PvEditControl::Beep()
{
    // An empty function counts as no handler, so SetBeepHandler({}) brings back the application's
    // beep.
    if (BeepHandler())
        BeepHandler()();
    else
        QApplication::beep();
}

void PvEditControl::SetBeepHandler(std::function<void()> handler) { BeepHandler() = std::move(handler); }
