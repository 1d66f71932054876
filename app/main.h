#pragma once

#include "app/anchors.h"
#include "app/propstorage.h"
#include "common/filehistory.h"
#include "window/mainform.h"
#include "window/mainview.h"

#include <QWidget>

#include <memory>
#include <vector>

class Dialogs;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class TMainFM;
}

// The main window on Qt: the designed controls bound to the window's behaviour (MainForm),
// which decides what the commands do, which buttons are enabled and what is remembered.
class TMainFM : public QWidget, private MainView
{
    Q_OBJECT

public:
    // `dialogs` answers the open dialog and shows error boxes; `storage` says where the
    // remembered settings live. Both must outlive the window.
    TMainFM(Dialogs &dialogs, const RegPropStorageMan &storage, QWidget *parent = nullptr);
    ~TMainFM() override;

    CommandState state() const { return m_form->state(); }
    FileHistory fileHistory() const;
    // The editor's text with CR LF line breaks, as a save writes it.
    QString projectText() const;
    // The lines of the sorted block a Sort kept in place, as indexes of the editor's text.
    const std::vector<std::ptrdiff_t> &highlightedLines() const
    {
        return m_form->highlightedLines();
    }

    // Which code page stands for the system's ANSI code page; empty (the default) is the
    // system's own.
    void setAnsiCodePage(const QString &codePage)
    {
        m_form->setAnsiCodePage(codePage.toStdString());
    }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The button of `command`.
    QPushButton *commandButton(design::Command command) const;
    // Binds the design's key of a command to it, and names the key in its button's tooltip.
    void addShortcut(const design::Shortcut &shortcut);

    // MainView: what the behaviour asks of the controls.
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
    void setBusy(bool busy) override;
    void setVersionText(std::u16string_view text) override;
    std::optional<std::u16string> runOpenDialog(const OpenDialogOptions &options) override;
    void showErrorBox(std::u16string_view caption, std::u16string_view text) override;
    bool askYesNo(std::u16string_view caption, std::u16string_view question) override;
    std::u16string executablePath() const override;
    Rect windowPlace() const override;
    int pixelsPerInch() const override;
    void setWindowSize(int width, int height) override;
    void setWindowPlace(const Rect &place) override;

    std::unique_ptr<Ui::TMainFM> m_ui;
    Dialogs &m_dialogs;

public:
    // The designed controls, under their design names.
    QLabel *laVersion;
    QComboBox *cbFile;
    QPushButton *btSort;
    QPushButton *btSave;
    QPushButton *btOpen;
    QPlainTextEdit *mmProject;

private:
    AnchorLayout m_anchors;
    std::unique_ptr<MainForm> m_form;
};
