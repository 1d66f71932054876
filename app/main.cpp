#include "main.h"

#include "dialogs.h"
#include "error.h"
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
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>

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

// The background of the lines a Sort kept in place inside the block: a pale tint that shows
// where the runs of units were split without calling for action, since those lines are kept
// exactly as they were.
constexpr QColor fixedLineBackground(0xEE, 0xF2, 0xF8);

// Why a Sort left the text as it was; empty when it changed something. A result too large for
// the editor is an error, not a note.
QString sortNote(const SortReport &report)
{
    if (report.changed)
        return QString();
    switch (report.outcome) {
    case SortReport::Outcome::NoClause:
        return u"No uses clause found; the text is unchanged"_s;
    case SortReport::Outcome::NoUnitLines:
        return u"The uses clause lists no project units (Name in 'path'); the text is unchanged"_s;
    case SortReport::Outcome::Sorted:
        return u"The project units are already in order"_s;
    case SortReport::Outcome::TooLarge:
        break;
    }
    return QString();
}

// Gives `button` the keyboard shortcut `key` and names it in the button's tooltip. The shortcut
// belongs to the button, so it works exactly while the button is enabled, and it leaves the
// focus where it was: Ctrl+Z in the editor still takes back a Sort run with Ctrl+R.
void addShortcut(QPushButton *button, QKeyCombination key)
{
    const QKeySequence sequence(key);
    auto *shortcut = new QShortcut(sequence, button);
    QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    button->setToolTip(
            u"%1 (%2)"_s.arg(button->text(), sequence.toString(QKeySequence::NativeText)));
}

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
    addShortcut(btOpen, Qt::CTRL | Qt::Key_O);
    addShortcut(btSort, Qt::CTRL | Qt::Key_R);
    addShortcut(btSave, Qt::CTRL | Qt::Key_S);
    // Enter in the field opens the named file; click() does nothing while Open is disabled.
    connect(cbFile->lineEdit(), &QLineEdit::returnPressed, btOpen, &QPushButton::click);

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
    if (report.outcome == SortReport::Outcome::TooLarge)
        throw Error("Text exceeds memo capacity");
    if (report.changed) {
        // One edit block, so that one undo takes back the whole rewrite.
        QTextCursor cursor(mmProject->document());
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(toQString(text.text()));
        cursor.endEditBlock();
    }
    highlightLines(report.fixedLines);
    showSortNote(sortNote(report));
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
    showSortNote(QString()); // a note speaks of the text it was given for
}

void TMainFM::highlightLines(const std::vector<std::ptrdiff_t> &lines)
{
    m_highlighted = lines;
    QList<QTextEdit::ExtraSelection> selections;
    QTextEdit::ExtraSelection selection;
    selection.format.setBackground(fixedLineBackground);
    selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    for (const std::ptrdiff_t line : lines) {
        const QTextBlock block = mmProject->document()->findBlockByNumber(int(line));
        if (!block.isValid())
            continue;
        selection.cursor = QTextCursor(block);
        selections.append(selection);
    }
    mmProject->setExtraSelections(selections);
}

void TMainFM::showSortNote(const QString &note)
{
    // A tooltip rather than a box or a status line: nothing to dismiss, no control moved.
    QToolTip::showText(btSort->mapToGlobal(QPoint(0, btSort->height())), note, btSort);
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
