/*
 * Turns a flat run of dialog records into live Qt widgets and layouts, and reads or sets a
 * control's text whatever its class. FindDialogTemplate walks the current language library and
 * then the registered modules, and BuildDialogTemplate takes such a run of records. The build
 * keeps a stack of open layouts, makes its controls through CreateTemplateControl, and enters
 * those with a nonzero id in a CControlSet for later lookup. The list of registered modules is
 * shared state behind a mutex. Modules are searched in the order they were registered, so
 * registration has to come before the lookup that needs it.
 */
#include "Platform/Ui/DialogTemplate.h"

#include "Platform/Ui/Fonts.h"
#include "Platform/Ui/Images.h"
#include "Platform/Ui/Text.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

#include <mutex>

namespace ui {

namespace {

// Guards g_modules. ResourceSearchOrder copies the list under this lock, so its callers walk their
// own copy without holding it.
std::mutex g_modulesMutex;
std::vector<std::shared_ptr<const CResourceLibrary>> g_modules;

bool Has(const RES_DIALOG_ITEM& item, uint32_t style)
{
    return (item.style & style) != 0;
}

bool IsLayout(uint16_t kind)
{
    return kind == RES_ITEM_VBOX || kind == RES_ITEM_HBOX || kind == RES_ITEM_GRID;
}

// A layout being filled, and the widget its controls are children of.
struct Open {
    QLayout* layout;
    QWidget* parent;
};

// Exactly one of `widget` and `layout` is set by the callers. A grid uses the record's cell, with
// a span of 0 meaning 1; a box ignores row, column and spans and appends, so there the record
// order is the screen order.
void Place(const Open& into, const RES_DIALOG_ITEM& item, QWidget* widget, QLayout* layout)
{
    const int rows = item.rowSpan ? item.rowSpan : 1;
    const int columns = item.columnSpan ? item.columnSpan : 1;
    if (auto* grid = qobject_cast<QGridLayout*>(into.layout)) {
        if (widget)
            grid->addWidget(widget, item.row, item.column, rows, columns);
        else
            grid->addLayout(layout, item.row, item.column, rows, columns);
    } else if (auto* box = qobject_cast<QBoxLayout*>(into.layout)) {
        if (widget)
            box->addWidget(widget);
        else
            box->addLayout(layout);
    }
}

QLayout* NewLayout(uint16_t kind)
{
    QLayout* layout = nullptr;
    if (kind == RES_ITEM_VBOX)
        layout = new QVBoxLayout;
    else if (kind == RES_ITEM_HBOX)
        layout = new QHBoxLayout;
    else
        layout = new QGridLayout;
    // A nested layout adds no margin of its own, or every level of nesting would indent its
    // controls further. The outermost layout and those of group boxes get the style's margins back
    // in BuildDialogTemplate.
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// Widths count average characters and heights count text lines, so the minimum follows the font; a
// 0 leaves that direction alone. With a line spacing of 16, a height of 5 and a frame width of 1,
// a plain text edit gets 16 * 5 + 2 * 1 + 4 = 86 pixels. The control needs its final font, text
// and header state before this runs.
void ApplySizeOf(QWidget* control, const RES_DIALOG_ITEM& item)
{
    const QFontMetrics metrics(control->font());
    if (item.width)
        control->setMinimumWidth(std::max(control->minimumSizeHint().width(), metrics.averageCharWidth() * item.width));
    if (item.height) {
        // What the control adds around its lines: a scrolling control's frame
        // (and a list's column header), another control's own padding.
        int frame = control->sizeHint().height() - metrics.height();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) {
            frame = 2 * area->frameWidth() + 4;
            if (auto* tree = qobject_cast<QTreeWidget*>(control); tree && !tree->isHeaderHidden())
                frame += tree->header()->sizeHint().height();
        }
        control->setMinimumHeight(metrics.lineSpacing() * item.height + std::max(frame, 0));
    }
}

Qt::Alignment TextAlignment(const RES_DIALOG_ITEM& item)
{
    // Right wins when a record has both the right and the centre style.
    const Qt::Alignment horizontal = Has(item, RES_STYLE_RIGHT)    ? Qt::AlignRight
                                     : Has(item, RES_STYLE_CENTER) ? Qt::AlignHCenter
                                                                   : Qt::AlignLeft;
    return horizontal | Qt::AlignVCenter;
}

// Makes the bare widget for a record with its kind-specific styles; CreateTemplateControl adds
// what is common to all kinds. Layout, end, stretch and spacing records are no controls and give
// null, as does an unknown kind.
QWidget* NewControl(const RES_DIALOG_ITEM& item, QWidget* parent)
{
    const QString text = item.textId ? ResText(item.textId) : QString();
    switch (item.kind) {
    case RES_ITEM_STATIC: {
        auto* label = new QLabel(text, parent);
        label->setAlignment(TextAlignment(item));
        label->setWordWrap(Has(item, RES_STYLE_MULTILINE));
        if (Has(item, RES_STYLE_SUNKEN))
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // An image takes the place of the label's text, since a QLabel shows one or the other. The
        // id is tried as a bitmap first, and as a 32 by 32 icon if that gives nothing.
        if (item.imageId) {
            QPixmap picture = LoadBitmap(item.imageId, parent ? parent->devicePixelRatioF() : 1.0);
            if (picture.isNull())
                picture = LoadIcon(item.imageId).pixmap(32, 32);
            label->setPixmap(picture);
        }
        return label;
    }
    case RES_ITEM_BUTTON: {
        auto* button = new QPushButton(text, parent);
        button->setDefault(Has(item, RES_STYLE_DEFAULT));
        if (item.imageId)
            button->setIcon(QIcon(LoadBitmap(item.imageId)));
        return button;
    }
    case RES_ITEM_CHECKBOX:
        return new QCheckBox(text, parent);
    case RES_ITEM_RADIO:
        return new QRadioButton(text, parent);
    case RES_ITEM_GROUPBOX:
        return new QGroupBox(text, parent);
    case RES_ITEM_EDIT: {
        if (Has(item, RES_STYLE_MULTILINE)) {
            auto* edit = new QPlainTextEdit(parent);
            edit->setReadOnly(Has(item, RES_STYLE_READONLY));
            // Tab moves on to the next control instead of being typed into the text, so keyboard
            // users can leave the field.
            edit->setTabChangesFocus(true);
            return edit;
        }
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(Has(item, RES_STYLE_READONLY));
        if (Has(item, RES_STYLE_PASSWORD))
            edit->setEchoMode(QLineEdit::Password);
        // Digits alone pass, in any number, and the empty text passes too, so the reader of the
        // field still has to check for empty and for overflow. The validator is a child of the
        // edit and goes with it.
        if (Has(item, RES_STYLE_NUMBER))
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        edit->setAlignment(TextAlignment(item));
        return edit;
    }
    case RES_ITEM_COMBOBOX: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(!Has(item, RES_STYLE_DROPLIST));
        // Without NoInsert, pressing Enter in an editable combo box would add the typed text to
        // its list.
        if (combo->isEditable())
            combo->setInsertPolicy(QComboBox::NoInsert);
        return combo;
    }
    case RES_ITEM_LISTBOX: {
        auto* list = new QListWidget(parent);
        list->setSortingEnabled(Has(item, RES_STYLE_SORT));
        return list;
    }
    case RES_ITEM_LISTVIEW:
    case RES_ITEM_TREEVIEW: {
        auto* tree = new QTreeWidget(parent);
        // List views and tree views share one widget class. A list is a tree without root
        // decoration and with a visible header, and that header is what ApplySizeOf adds to the
        // minimum height.
        const bool list = item.kind == RES_ITEM_LISTVIEW;
        tree->setRootIsDecorated(!list);
        tree->setHeaderHidden(!list);
        tree->setUniformRowHeights(true);
        tree->setSelectionMode(list && !Has(item, RES_STYLE_SINGLESEL) ? QAbstractItemView::ExtendedSelection
                                                                       : QAbstractItemView::SingleSelection);
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        if (list)
            tree->setHeaderLabels({QString()});
        return tree;
    }
    case RES_ITEM_PROGRESS: {
        auto* progress = new QProgressBar(parent);
        progress->setTextVisible(false);
        return progress;
    }
    case RES_ITEM_DATETIME: {
        QDateTimeEdit* edit = nullptr;
        // A record with both the date and the time style, or with neither, gets the combined
        // editor. The calendar popup is left out just for time alone.
        if (Has(item, RES_STYLE_DATE) && !Has(item, RES_STYLE_TIME))
            edit = new QDateEdit(parent);
        else if (Has(item, RES_STYLE_TIME) && !Has(item, RES_STYLE_DATE))
            edit = new QTimeEdit(parent);
        else
            edit = new QDateTimeEdit(parent);
        edit->setCalendarPopup(Has(item, RES_STYLE_DATE) || !Has(item, RES_STYLE_TIME));
        return edit;
    }
    case RES_ITEM_CUSTOM:
        return new QWidget(parent);
    default:
        return nullptr;
    }
}

} // namespace

void RegisterModuleResources(const RES_TABLES* tables)
{
    auto library = CResourceLibrary::FromTables(tables);
    // Tables that yield no library are dropped here, so g_modules holds no null pointers and the
    // search loop needs no check.
    if (!library)
        return;
    std::lock_guard lock(g_modulesMutex);
    g_modules.push_back(std::move(library));
}

std::vector<std::shared_ptr<const CResourceLibrary>> ResourceSearchOrder()
{
    // The copied shared pointers keep the libraries alive while the caller holds the vector, even
    // if the current language changes meanwhile.
    std::vector<std::shared_ptr<const CResourceLibrary>> order;
    if (auto current = CurrentResourceLibrary())
        order.push_back(std::move(current));
    std::lock_guard lock(g_modulesMutex);
    order.insert(order.end(), g_modules.begin(), g_modules.end());
    return order;
}

std::span<const RES_DIALOG_ITEM> FindDialogTemplate(UINT templateId)
{
    for (const auto& library : ResourceSearchOrder()) {
        const auto items = library->FindDialog(templateId);
        // The library stays loaded while it is current or registered; a
        // template in use keeps its items for the build only.
        if (!items.empty())
            return items;
    }
    return {};
}

// A record of 60 by 10, with an average character 7 pixels wide and a line spacing of 16, asks for
// 420 by 160 pixels.
QSize TemplateClientMinimum(const RES_DIALOG_ITEM& dialog)
{
    const QFontMetrics metrics(DialogFont());
    return QSize(metrics.averageCharWidth() * dialog.width, metrics.lineSpacing() * dialog.height);
}

QString ControlObjectName(UINT id)
{
    return QStringLiteral("ctl_%1").arg(id);
}

QWidget* CControlSet::Find(UINT id) const
{
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->second.control;
}

UINT CControlSet::IdOf(const QWidget* control) const
{
    if (!control)
        return 0;
    for (const auto& [id, entry] : m_entries)
        if (entry.control == control)
            return id;
    return 0;
}

// The pointer leads into the map's own entry. Adding other ids leaves it valid, but assigning a
// new set over this one does not.
const RES_DIALOG_ITEM* CControlSet::ItemOf(UINT id) const
{
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second.item;
}

QButtonGroup* CControlSet::RadioGroupOf(UINT id) const
{
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->second.group;
}

std::vector<UINT> CControlSet::RadioGroupIds(UINT id) const
{
    std::vector<UINT> ids;
    QButtonGroup* group = RadioGroupOf(id);
    // Needed because controls that are no radio buttons have a null group too: without this
    // return, asking for one of them would match every other control without a group.
    if (!group)
        return ids;
    for (UINT other : m_order)
        if (RadioGroupOf(other) == group)
            ids.push_back(other);
    return ids;
}

// An id that is added again takes the new control and record but keeps its first place in m_order,
// so Ids() lists it once.
void CControlSet::Add(UINT id, QWidget* control, const RES_DIALOG_ITEM& item)
{
    if (!m_entries.count(id))
        m_order.push_back(id);
    Entry& entry = m_entries[id];
    entry.control = control;
    entry.item = item;
}

// The record, the radio group and the place in the order stay with the id. The old widget is not
// deleted here, and an unknown id is ignored.
void CControlSet::Replace(UINT id, QWidget* control)
{
    const auto it = m_entries.find(id);
    if (it != m_entries.end())
        it->second.control = control;
}

void CControlSet::AddToRadioGroup(UINT id, QButtonGroup* group)
{
    const auto it = m_entries.find(id);
    if (it != m_entries.end())
        it->second.group = group;
}

void ApplyTemplateSize(QWidget* control, const RES_DIALOG_ITEM& item)
{
    ApplySizeOf(control, item);
}

namespace {

// A control that keeps a text apart from what it shows (a masked number, a
// name shown for a number) gives it as its windowText property.
QMetaProperty WindowTextProperty(const QWidget* control)
{
    if (!control)
        return {};
    // The meta-object knows properties declared with Q_PROPERTY, so a dynamic one set through
    // setProperty is not found. The result is then an invalid property, which is neither readable
    // nor writable, and callers fall through to the class checks.
    const QMetaObject* meta = control->metaObject();
    const int index = meta->indexOfProperty("windowText");
    return index >= 0 ? meta->property(index) : QMetaProperty();
}

} // namespace

QString ControlText(const QWidget* control)
{
    // Has to come before the class checks: a masked edit is also a QLineEdit, and its text() would
    // give the mask instead of the value.
    if (const QMetaProperty text = WindowTextProperty(control); text.isReadable())
        return text.read(control).toString();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(control))
        return edit->toPlainText();
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    return control ? control->windowTitle() : QString();
}

void SetControlText(QWidget* control, const QString& text)
{
    if (const QMetaProperty property = WindowTextProperty(control); property.isWritable())
        property.write(control, text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(control))
        edit->setPlainText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // A drop-down list cannot hold free text. If no item matches, findText gives -1, which
        // clears the selection.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    } else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (control)
        control->setWindowTitle(text);
}

QWidget* CreateTemplateControl(const RES_DIALOG_ITEM& item, QWidget* parent)
{
    QWidget* control = NewControl(item, parent);
    if (!control)
        return nullptr;
    // The font goes first because ApplyTemplateSize measures with the control's own font.
    control->setFont(DialogFont());
    if (item.id)
        control->setObjectName(ControlObjectName(item.id));
    control->setProperty("ctlId", static_cast<uint>(item.id));
    control->setEnabled(!Has(item, RES_STYLE_DISABLED));
    // Tab skips the control, but a mouse click can still give it the focus.
    if (Has(item, RES_STYLE_NOTABSTOP))
        control->setFocusPolicy(Qt::ClickFocus);
    ApplyTemplateSize(control, item);
    return control;
}

// Walks the records once with a stack of open layouts: a layout or group box pushes, an end record
// pops, and other controls go into the top entry. VBOX, STATIC, HBOX, BUTTON, END, END reaches a
// depth of 2 and ends at 0.
bool BuildDialogTemplate(std::span<const RES_DIALOG_ITEM> items, QWidget& host, CControlSet& controls)
{
    if (items.empty() || items.front().kind != RES_ITEM_DIALOG)
        return false;
    const RES_DIALOG_ITEM& dialog = items.front();
    std::vector<Open> open;
    QLayout* top = nullptr;
    std::vector<QWidget*> made;
    QButtonGroup* radios = nullptr;
    bool ok = true;

    for (const RES_DIALOG_ITEM& item : items.subspan(1)) {
        if (IsLayout(item.kind)) {
            QLayout* layout = NewLayout(item.kind);
            // The outermost layout becomes the host's own, so there can be one. VBOX, END, HBOX,
            // END fails at the HBOX.
            if (open.empty()) {
                if (top) {
                    delete layout;
                    ok = false;
                    break;
                }
                top = layout;
                top->unsetContentsMargins();
                open.push_back({layout, &host});
            } else {
                Place(open.back(), item, nullptr, layout);
                // A nested layout is no widget, so its controls keep the parent of the layout
                // around it. Only a group box changes the parent, to itself.
                open.push_back({layout, open.back().parent});
            }
            continue;
        }
        if (item.kind == RES_ITEM_END) {
            if (open.empty()) {
                ok = false;
                break;
            }
            open.pop_back();
            continue;
        }
        if (open.empty()) {
            ok = false;
            break;
        }
        // The width field serves as the stretch factor, where 0 means 1, or as the gap in pixels.
        // In a grid these records have no effect.
        if (item.kind == RES_ITEM_STRETCH || item.kind == RES_ITEM_SPACING) {
            if (auto* box = qobject_cast<QBoxLayout*>(open.back().layout)) {
                if (item.kind == RES_ITEM_STRETCH)
                    box->addStretch(item.width ? item.width : 1);
                else
                    box->addSpacing(item.width);
            }
            continue;
        }
        QWidget* control = CreateTemplateControl(item, open.back().parent);
        if (!control) {
            ok = false;
            break;
        }
        made.push_back(control);
        Place(open.back(), item, control, nullptr);
        if (item.id)
            controls.Add(item.id, control, item);
        // Radio buttons from one marked as the first of a group to the next
        // such mark (or the next control that is no radio button) are one group.
        if (item.kind == RES_ITEM_RADIO) {
            // For radio 10 (marked), radio 11, edit 12, radio 13, the first two share a group; the
            // edit resets `radios`, so 13 starts another even without a mark. Layout, end and
            // spacing records skip this code, so a group can run across nested layouts.
            if (!radios || Has(item, RES_STYLE_GROUP)) {
                radios = new QButtonGroup(&host);
                radios->setExclusive(true);
            }
            radios->addButton(static_cast<QAbstractButton*>(control), static_cast<int>(item.id));
            if (item.id)
                controls.AddToRadioGroup(item.id, radios);
        } else {
            radios = nullptr;
        }
        // A group box opens a layout of its own and therefore needs its own end record, just as a
        // layout record does.
        if (item.kind == RES_ITEM_GROUPBOX) {
            QLayout* inner = NewLayout(Has(item, RES_STYLE_GRID) ? RES_ITEM_GRID : RES_ITEM_VBOX);
            inner->unsetContentsMargins();
            control->setLayout(inner);
            open.push_back({inner, control});
        }
        // An explicit hide lasts when the host is shown later; a child merely not yet shown would
        // appear with it.
        if (Has(item, RES_STYLE_HIDDEN))
            control->setVisible(false);
    }
    if (!ok || !open.empty() || !top) {
        for (QWidget* w : made)
            delete w;
        delete top;
        for (QButtonGroup* g : host.findChildren<QButtonGroup*>(Qt::FindDirectChildrenOnly))
            delete g;
        controls = CControlSet();
        return false;
    }
    // QWidget::setLayout refuses a new layout while an old one is installed, so the old one has to
    // go first.
    delete host.layout();
    host.setLayout(top);
    host.setWindowTitle(dialog.textId ? ResText(dialog.textId) : QString());
    return true;
}

} // namespace ui
