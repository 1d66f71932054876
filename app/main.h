#pragma once

#include "anchors.h"
#include "filehistory.h"
#include "projectfile.h"
#include "propstorage.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class Dialogs;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class TMainFM;
}

// The enable states of the three commands. Every change of state goes through setState, so
// the table in main.cpp is the one place that says which buttons a state enables.
enum class CommandState {
    Idle, // only Open
    Loaded, // Open and Sort
    Sorted, // Sort and Save: another file can be opened only after a save
    SaveFailed, // only Save, so that the name can be corrected and the save tried again
};

// The main window: the file name field, the editor holding the project text, the Open, Sort
// and Save commands, the version label, and the remembered place, size and file history.
class TMainFM : public QWidget
{
    Q_OBJECT

public:
    // `dialogs` answers the open dialog and shows error boxes; `storage` says where the
    // remembered settings live. Both must outlive the window.
    TMainFM(Dialogs &dialogs, const RegPropStorageMan &storage, QWidget *parent = nullptr);
    ~TMainFM() override;

    // The handlers. Each throws Error when its command fails, ending it at the failing step;
    // the buttons run them through the error handler, which shows the message.
    void FormCreate();
    void btOpenClick();
    void btSortClick();
    void btSaveClick();

    CommandState state() const { return m_state; }
    // The encoding the next save writes with: the one the last read file was in.
    TextEncoding encoding() const { return m_encoding; }
    FileHistory fileHistory() const;
    // The editor's text with CR LF line breaks, as a save writes it.
    QString projectText() const;
    // The lines inside the sorted block that are not unit lines, which split the units into
    // runs sorted apart, as indexes of the editor's text. Highlighted until the next Open or
    // Sort.
    const std::vector<std::ptrdiff_t> &highlightedLines() const { return m_highlighted; }

    // Which code page stands for the system's ANSI code page; empty (the default) is the
    // system's own.
    void setAnsiCodePage(const QString &codePage) { m_ansiCodePage = codePage; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setState(CommandState state);
    void setProjectText(const QString &text);
    void highlightLines(const std::vector<std::ptrdiff_t> &lines);
    // Says at the Sort button why a Sort left the text as it was; an empty note hides it.
    void showSortNote(const QString &note);
    // Runs a handler the way the platform's error handler would: a failure is shown in a box.
    void guarded(void (TMainFM::*handler)());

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
    const RegPropStorageMan &regMain;
    PropStorage propMain;
    CommandState m_state = CommandState::Idle;
    TextEncoding m_encoding = TextEncoding::Ansi;
    QString m_ansiCodePage;
    std::vector<std::ptrdiff_t> m_highlighted;
};
