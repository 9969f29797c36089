#pragma once
// What the main window's commands need of the main window: its views, its
// document, its online state and the few things they ask it to do. The main
// frame implements it; the command tests put a small window of their own in
// its place, with the real views and document behind it.
#include "PvMain/PvMainApi.h"

#include "Platform/Win/Window.h"
#include "VLMGSMAPI/Models.h"

class CPvDoc;
class CPvListView;
class QWidget;

class PVMAIN_API IFrameHost {
public:
    virtual ~IFrameHost() = default;

    // The view shown (null before the first one exists) and its row in the
    // view table (0 phonebook, 1 SMS, 2 organizer, 3 call records; -1 none).
    virtual CPvListView* ActiveView() = 0;
    virtual int CurrentView() const = 0;
    virtual int GetDefaultView() const = 0;
    virtual void SetDefaultView(int index) = 0;
    virtual void SwitchView(int index) = 0;
    // Every view refills from the document.
    virtual void UpdateAllViews() = 0;

    virtual CPvDoc& Document() = 0;
    // The frame's message target (status texts, WM_COMMAND) and its widget.
    virtual HWND MainWindow() const = 0;
    virtual QWidget* Window() = 0;

    // The online flag and the model, as taken when the phone went online.
    virtual bool IsOnline() const = 0;
    virtual MODELID ModelId() const = 0;

    // Ends the program through the normal close (settings written, port
    // closed).
    virtual void CloseFrame() = 0;
};
