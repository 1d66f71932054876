#pragma once

#include "mainform.h"
#include "mainview.h"

#include <windows.h>

#include <array>
#include <memory>

// The main window on Win32: one window class whose procedure hands each message to a named
// handler, the designed controls made from the design table and scaled to the window's DPI,
// and the window's behaviour (MainForm) bound to them.
class TMainFM final : private MainView
{
public:
    // Registers the window class; false when the system refuses.
    static bool registerClass(HINSTANCE instance);
    // Creates the window, hidden, with its controls; runs FormCreate. `storage` must outlive it.
    static TMainFM *create(HINSTANCE instance, const SettingsManager &storage);

    // Restores the remembered settings and shows the window.
    void show(int showCommand);
    // Lets the keyboard habits handle `message`: Enter in the field and on a button, the tab
    // order, the accelerators. True when it was handled and must not be dispatched.
    bool preTranslate(MSG &message);

    HWND handle() const { return m_window; }

private:
    TMainFM(HWND window, const SettingsManager &storage);

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    // The message handlers.
    void onCreate();
    void onSize(int width, int height);
    void onCommand(int id, int code, HWND control);
    void onDpiChanged(int dpi, const RECT &suggested);
    void onClose();
    void onDestroy();
    void onActivate(bool active);

    void createControls();
    void applyFonts();
    void layout();
    void fitVersionLabel();
    void completeFileName();
    void clickIfEnabled(int id);
    void hideSortNote();

    // MainView.
    void setOpenEnabled(bool enabled) override;
    void setSortEnabled(bool enabled) override;
    void setSaveEnabled(bool enabled) override;
    std::u16string fileText() const override;
    void setFileText(std::u16string_view text) override;
    std::vector<std::u16string> fileItems() const override;
    void setFileItems(const std::vector<std::u16string> &items) override;
    std::u16string editorText() const override;
    void setEditorText(std::u16string_view text) override;
    void replaceEditorText(std::u16string_view text) override;
    void highlightLines(const std::vector<std::ptrdiff_t> &lines) override;
    void showSortNote(std::u16string_view note) override;
    void setVersionText(std::u16string_view text) override;
    std::optional<std::u16string> runOpenDialog(const OpenDialogOptions &options) override;
    void showErrorBox(std::u16string_view caption, std::u16string_view text) override;
    bool askYesNo(std::u16string_view caption, std::u16string_view question) override;
    std::u16string executablePath() const override;
    Rect windowPlace() const override;
    int pixelsPerInch() const override;
    void setWindowSize(int width, int height) override;
    void setWindowPlace(const Rect &place) override;

    void setButtonEnabled(HWND button, bool enabled);

    HWND m_window;
    const SettingsManager &m_storage;
    HACCEL m_accelerators = nullptr;
    int m_dpi = 96;
    HFONT m_font = nullptr;
    HFONT m_editorFont = nullptr;
    HWND m_tooltip = nullptr; // the buttons' tips
    HWND m_note = nullptr; // the Sort note's balloon
    std::wstring m_noteText;
    bool m_completing = false; // the field's text is being completed, not typed
    bool m_deleting = false; // the last key in the field removed text: nothing to complete
    HWND m_lastFocus = nullptr; // where the focus goes back to when the window is activated

public:
    // The designed controls, under their design names, in creation (and tab) order.
    HWND laVersion = nullptr;
    HWND cbFile = nullptr;
    HWND btSort = nullptr;
    HWND btSave = nullptr;
    HWND btOpen = nullptr;
    HWND mmProject = nullptr;

private:
    std::unique_ptr<MainForm> m_form;
};
