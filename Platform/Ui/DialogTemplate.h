#pragma once
// Dialogs from their templates in the language library. A template (see
// RES_DIALOG_ITEM in Platform/Win/ResourceLibrary.h) is a nest of Qt layouts
// holding the controls; each control gets its id, its text and its style, and
// the layouts size it to what it holds, so a longer translation never clips.
#include "Platform/Ui/UiApi.h"
#include "Platform/Win/ResourceLibrary.h"

#include <QSize>
#include <QString>

#include <map>
#include <memory>
#include <span>
#include <vector>

class QButtonGroup;
class QWidget;

namespace ui {

// The template of an id: the current language library's, else one a
// deliverable carries itself (RegisterModuleResources). Empty when neither has it.
UI_API std::span<const RES_DIALOG_ITEM> FindDialogTemplate(UINT templateId);

// A deliverable's own templates (and menus), looked up after the language
// library's. The tables must outlive the program's use of them.
UI_API void RegisterModuleResources(const RES_TABLES* tables);
// Every library to search in order: the current language library first.
UI_API std::vector<std::shared_ptr<const CResourceLibrary>> ResourceSearchOrder();

// The object name of a control ("ctl_20495"), for findChild in tests and tools.
UI_API QString ControlObjectName(UINT id);

// The controls a template made, by id, with the record each came from.
class UI_API CControlSet {
public:
    QWidget* Find(UINT id) const;
    UINT IdOf(const QWidget* control) const; // 0 for a widget that is none of them
    const RES_DIALOG_ITEM* ItemOf(UINT id) const;
    // The radio group the radio button of `id` belongs to; null for other controls.
    QButtonGroup* RadioGroupOf(UINT id) const;
    // The ids of a radio group in template order.
    std::vector<UINT> RadioGroupIds(UINT id) const;
    // Controls in template order.
    const std::vector<UINT>& Ids() const { return m_order; }

    void Add(UINT id, QWidget* control, const RES_DIALOG_ITEM& item);
    // Puts `control` where the control of `id` was (SubclassDlgItem).
    void Replace(UINT id, QWidget* control);
    void AddToRadioGroup(UINT id, QButtonGroup* group);

private:
    struct Entry {
        QWidget* control = nullptr;
        RES_DIALOG_ITEM item{};
        QButtonGroup* group = nullptr;
    };
    std::map<UINT, Entry> m_entries;
    std::vector<UINT> m_order;
};

// Builds the template into `host`: its layout, its controls (children of
// `host`) and its minimum size. The caption text is the host's window title.
// False when the items are no template (no opening record, a layout left open
// or closed twice); `host` is then left empty.
UI_API bool BuildDialogTemplate(std::span<const RES_DIALOG_ITEM> items, QWidget& host, CControlSet& controls);

// The least client size the template's opening record asks for (its width in
// average characters and height in lines of the dialog font).
UI_API QSize TemplateClientMinimum(const RES_DIALOG_ITEM& dialog);

// The text a control shows or holds (edits, combo boxes, statics, buttons), and
// setting it; a drop-down list takes the item of that text. A control with a
// windowText property (an edit that shows a mask or a name for the text it
// holds) is read and set through it.
UI_API QString ControlText(const QWidget* control);
UI_API void SetControlText(QWidget* control, const QString& text);

// Gives a control the least size a template item asks for.
UI_API void ApplyTemplateSize(QWidget* control, const RES_DIALOG_ITEM& item);

// One control as a template item describes it, without a layout.
UI_API QWidget* CreateTemplateControl(const RES_DIALOG_ITEM& item, QWidget* parent);

} // namespace ui
