#include "main.h"

#include "dialogs.h"
#include "errorhandler.h"
#include "linebreaks.h"
#include "projecttext.h"
#include "sorter.h"
#include "textconvert.h"
#include "versioninfo.h"

#include "ui_main.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

using namespace Qt::StringLiterals;

namespace {

// Which buttons each state enables: the one place that says so.
struct ButtonStates
{
    bool open, sort, save;
};

constexpr ButtonStates buttonStates(CommandState state)
{
    switch (state) {
    case CommandState::Idle:
        return { true, false, false };
    case CommandState::Loaded:
        return { true, true, false };
    case CommandState::Sorted:
        return { false, true, true };
    case CommandState::SaveFailed:
        return { false, false, true };
    }
    return { true, false, false };
}

const QString openDialogFilter = u"Проект Delphi|*.dpr"_s;
const QString openDialogDefaultExt = u".dpr"_s;

// The design's fonts where the system has them, else the platform's own of the same kind.
void applyFonts(QWidget *form, QPlainTextEdit *editor)
{
    QFont uiFont = form->font();
    uiFont.setFamilies(
            { u"Tahoma"_s, QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() });
    form->setFont(uiFont);
    QFont editorFont = editor->font();
    editorFont.setFamilies(
            { u"Consolas"_s, QFontDatabase::systemFont(QFontDatabase::FixedFont).family() });
    editorFont.setStyleHint(QFont::Monospace);
    editor->setFont(editorFont);
}

} // namespace

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initResources()
{
    // The resources live in a static library: naming them here links them in.
    Q_INIT_RESOURCE(kelvane);
}

namespace {

std::unique_ptr<Ui::TMainFM> setUpDesign(QWidget *form)
{
    initResources();
    auto ui = std::make_unique<Ui::TMainFM>();
    ui->setupUi(form);
    return ui;
}

} // namespace

TMainFM::TMainFM(Dialogs &dialogs, const RegPropStorageMan &storage, QWidget *parent)
    : QWidget(parent), m_ui(setUpDesign(this)), m_dialogs(dialogs), laVersion(m_ui->laVersion),
      cbFile(m_ui->cbFile), btSort(m_ui->btSort), btSave(m_ui->btSave), btOpen(m_ui->btOpen),
      mmProject(m_ui->mmProject), m_anchors(this), regMain(storage), propMain(regMain, this, cbFile)
{
    applyFonts(this, mmProject);

    connect(btOpen, &QPushButton::clicked, this, [this] { guarded(&TMainFM::btOpenClick); });
    connect(btSort, &QPushButton::clicked, this, [this] { guarded(&TMainFM::btSortClick); });
    connect(btSave, &QPushButton::clicked, this, [this] { guarded(&TMainFM::btSaveClick); });

    setState(CommandState::Idle);
    guarded(&TMainFM::FormCreate);
}

TMainFM::~TMainFM()
{
    // A window destroyed without a close request still keeps what the user did.
    runHandler(m_dialogs, nullptr, [this] { propMain.formDestroy(); });
}

void TMainFM::guarded(void (TMainFM::*handler)())
{
    runHandler(m_dialogs, this, [this, handler] { (this->*handler)(); });
}

void TMainFM::setState(CommandState state)
{
    m_state = state;
    const ButtonStates enabled = buttonStates(state);
    btOpen->setEnabled(enabled.open);
    btSort->setEnabled(enabled.sort);
    btSave->setEnabled(enabled.save);
}

void TMainFM::FormCreate()
{
    laVersion->setText(toQString(FormatVersionText(GetFileVersionText())));
    // The label grows to the left: its right edge stays in the corner.
    m_anchors.fitToContents(laVersion);
}

void TMainFM::btOpenClick()
{
    QString fileName;
    if (cbFile->currentText().isEmpty()) {
        if (const std::optional<QString> chosen =
                    m_dialogs.openFileName(this, { openDialogFilter, openDialogDefaultExt })) {
            fileName = *chosen;
            cbFile->setEditText(fileName);
        }
    } else {
        // A folder, or a name that names nothing, leaves the name empty: the load then fails
        // with the system's reason for an empty name.
        const QFileInfo info(cbFile->currentText());
        if (info.exists() && !info.isDir())
            fileName = cbFile->currentText();
    }
    std::u16string text =
            loadProjectFile(fileName.toStdString(), m_encoding, m_ansiCodePage.toStdString());
    setProjectText(toQString(text));
    // Loaded from Idle or Loaded: Open is enabled and Save disabled in both, and stay so.
    setState(ProjectText(std::move(text)).lineCount() > 0 ? CommandState::Loaded
                                                          : CommandState::Idle);
}

void TMainFM::btSortClick()
{
    ProjectText text(toU16(projectText()));
    const SortReport report = SortUsesBlock(text);
    if (report.changed) {
        // One edit block, so that one undo takes back the whole rewrite.
        QTextCursor cursor(mmProject->document());
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(toQString(text.text()));
        cursor.endEditBlock();
    }
    QList<qsizetype> irregular;
    for (const IrregularLine &line : report.irregular)
        irregular.append(line.resultLine);
    highlightLines(irregular);
    setState(CommandState::Sorted);
}

void TMainFM::btSaveClick()
{
    // Sort is disabled before anything can fail; should the write fail, Open stays disabled
    // and Save enabled, so the user corrects the name and saves again.
    setState(CommandState::SaveFailed);
    FileHistory history = fileHistory();
    UpdateFileHistory(history, toU16(cbFile->currentText()));
    setComboItems(cbFile, toQStringList(history.entries()));
    saveProjectFile(cbFile->currentText().toStdString(), toU16(projectText()), m_encoding,
                    m_ansiCodePage.toStdString());
    setState(CommandState::Idle);
}

FileHistory TMainFM::fileHistory() const
{
    return FileHistory(toU16List(comboItems(cbFile)));
}

QString TMainFM::projectText() const
{
    // The raw text keeps every character as typed (toPlainText would turn no-break spaces
    // into spaces); its paragraph separators are the text's line breaks.
    QString text = mmProject->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u"\r\n"_s);
    return text;
}

void TMainFM::setProjectText(const QString &text)
{
    mmProject->setPlainText(toQString(linebreaks::withBreaks(toU16(text), u"\n")));
    highlightLines({});
}

void TMainFM::highlightLines(const QList<qsizetype> &lines)
{
    m_highlighted = lines;
    QList<QTextEdit::ExtraSelection> selections;
    QTextEdit::ExtraSelection selection;
    selection.format.setBackground(QColor(255, 236, 179));
    selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    for (const qsizetype line : lines) {
        const QTextBlock block = mmProject->document()->findBlockByNumber(int(line));
        if (!block.isValid())
            continue;
        selection.cursor = QTextCursor(block);
        selections.append(selection);
    }
    mmProject->setExtraSelections(selections);
}

void TMainFM::showEvent(QShowEvent *event)
{
    // Restoring from the task bar is not a new show: only the window's own shows read back.
    if (!event->spontaneous())
        propMain.formShow();
    QWidget::showEvent(event);
}

void TMainFM::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // A failed write is shown, and the window still closes.
    if (event->isAccepted() && isVisible())
        runHandler(m_dialogs, this, [this] { propMain.formCloseQuery(); });
}

void TMainFM::resizeEvent(QResizeEvent *event)
{
    m_anchors.apply();
    QWidget::resizeEvent(event);
}
