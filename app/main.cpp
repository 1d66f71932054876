#include "app/main.h"

#include "app/dialogs.h"
#include "app/onscreen.h"
#include "app/textconvert.h"
#include "common/linebreaks.h"
#include "window/design.h"
#include "window/texts.h"

#include "ui_main.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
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

// The background of the lines a Sort kept in place inside the block: a pale tint that shows
// where the runs of units were split without calling for action, since those lines are kept
// exactly as they were.
constexpr QColor fixedLineBackground(0xEE, 0xF2, 0xF8);

// The design's fonts where the system has them, else the platform's own of the same kind.
void applyFonts(QWidget *form, QPlainTextEdit *editor)
{
    QFont uiFont = form->font();
    uiFont.setFamilies({ toQString(design::fontName),
                         QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() });
    uiFont.setPointSize(design::fontPoints);
    form->setFont(uiFont);
    QFont editorFont = editor->font();
    editorFont.setFamilies({ toQString(design::editorFontName),
                             QFontDatabase::systemFont(QFontDatabase::FixedFont).family() });
    editorFont.setStyleHint(QFont::Monospace);
    // A character height in pixels at the design's resolution, as points.
    editorFont.setPointSizeF(-design::editorFontPixels * double(design::pointsPerInch)
                             / design::pixelsPerInch);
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
      mmProject(m_ui->mmProject), m_anchors(this),
      m_form(std::make_unique<MainForm>(static_cast<MainView &>(*this), storage))
{
    applyFonts(this, mmProject);
    // In device-independent pixels, the design's own 96 per inch, which Qt scales itself.
    setMinimumSize(design::minClientWidth, design::minClientHeight);

    // Every way to a command goes through the behaviour, which runs it only while its button is
    // enabled.
    for (const design::Command command :
         { design::Command::Open, design::Command::Sort, design::Command::Save }) {
        connect(commandButton(command), &QPushButton::clicked, this,
                [this, command] { m_form->command(command); });
    }
    for (const design::Shortcut &shortcut : design::shortcuts)
        addShortcut(shortcut);
    // Enter in the field opens the named file.
    connect(cbFile->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { m_form->command(design::Command::Open); });

    m_form->run(&MainForm::FormCreate);
}

TMainFM::~TMainFM()
{
    // A window destroyed without a close request still keeps what the user did.
    m_form->run(&MainForm::FormDestroy);
}

QPushButton *TMainFM::commandButton(design::Command command) const
{
    switch (command) {
    case design::Command::Open:
        return btOpen;
    case design::Command::Sort:
        return btSort;
    case design::Command::Save:
        return btSave;
    }
    return btOpen;
}

void TMainFM::addShortcut(const design::Shortcut &shortcut)
{
    // The window's own, so that it leaves the focus where it was: Ctrl+Z in the editor still
    // takes back a Sort run with Ctrl+R.
    auto *key = new QShortcut(QKeyCombination(Qt::ControlModifier, Qt::Key(shortcut.key)), this);
    const design::Command command = shortcut.command;
    connect(key, &QShortcut::activated, this, [this, command] { m_form->command(command); });
    QPushButton *button = commandButton(command);
    button->setToolTip(toQString(texts::tooltip(toU16(button->text()), shortcut.key)));
}

void TMainFM::setOpenEnabled(bool enabled)
{
    btOpen->setEnabled(enabled);
}

void TMainFM::setSortEnabled(bool enabled)
{
    btSort->setEnabled(enabled);
}

void TMainFM::setSaveEnabled(bool enabled)
{
    btSave->setEnabled(enabled);
}

std::u16string TMainFM::fileText() const
{
    return toU16(cbFile->currentText());
}

void TMainFM::setFileText(std::u16string_view text)
{
    cbFile->setEditText(toQString(text));
}

std::vector<std::u16string> TMainFM::fileItems() const
{
    return toU16List(comboItems(cbFile));
}

void TMainFM::setFileItems(const std::vector<std::u16string> &items)
{
    setComboItems(cbFile, toQStringList(items));
}

std::u16string TMainFM::editorText() const
{
    return toU16(projectText());
}

void TMainFM::setEditorText(std::u16string_view text)
{
    mmProject->setPlainText(toQString(linebreaks::withBreaks(std::u16string(text), u"\n")));
}

void TMainFM::replaceEditorText(std::u16string_view text)
{
    // One edit block, so that one undo takes back the whole rewrite.
    QTextCursor cursor(mmProject->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(toQString(text));
    cursor.endEditBlock();
}

void TMainFM::setBusy(bool busy)
{
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void TMainFM::setVersionText(std::u16string_view text)
{
    laVersion->setText(toQString(text));
    // The label grows to the left: its right edge stays in the corner.
    m_anchors.fitToContents(laVersion);
}

std::optional<std::u16string> TMainFM::runOpenDialog(const OpenDialogOptions &options)
{
    const std::optional<QString> chosen = m_dialogs.openFileName(this, options);
    if (!chosen)
        return std::nullopt;
    return toU16(*chosen);
}

void TMainFM::showErrorBox(std::u16string_view caption, std::u16string_view text)
{
    m_dialogs.showError(this, toQString(caption), toQString(text));
}

bool TMainFM::askYesNo(std::u16string_view caption, std::u16string_view question)
{
    return m_dialogs.askYesNo(this, toQString(caption), toQString(question));
}

std::u16string TMainFM::executablePath() const
{
    return toU16(QCoreApplication::applicationFilePath());
}

Rect TMainFM::windowPlace() const
{
    // The place and size are those of the area inside the frame: on some platforms the frame
    // is unknown until the window is on screen, so only these can be given back exactly.
    const QRect client = geometry();
    return { client.x(), client.y(), client.width(), client.height() };
}

int TMainFM::pixelsPerInch() const
{
    // Geometry in Qt is in device-independent pixels, which are the design's 96 per inch on
    // every screen.
    return design::pixelsPerInch;
}

void TMainFM::setWindowSize(int width, int height)
{
    resize(width, height);
}

void TMainFM::setWindowPlace(const Rect &place)
{
    setGeometry(reachablePlace(this, QRect(place.left, place.top, place.width, place.height)));
}

FileHistory TMainFM::fileHistory() const
{
    return FileHistory(fileItems());
}

QString TMainFM::projectText() const
{
    // The raw text keeps every character as typed (toPlainText would turn no-break spaces
    // into spaces); its paragraph separators are the text's line breaks.
    QString text = mmProject->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u"\r\n"_s);
    return text;
}

void TMainFM::highlightLines(const std::vector<std::ptrdiff_t> &lines)
{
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

void TMainFM::showSortNote(std::u16string_view note)
{
    // A tooltip rather than a box or a status line: nothing to dismiss, no control moved.
    QToolTip::showText(btSort->mapToGlobal(QPoint(0, btSort->height())), toQString(note), btSort);
}

void TMainFM::showEvent(QShowEvent *event)
{
    // Restoring from the task bar is not a new show: only the window's own shows read back.
    if (!event->spontaneous())
        m_form->run(&MainForm::FormShow);
    QWidget::showEvent(event);
}

void TMainFM::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // A failed write is shown, and the window still closes.
    if (event->isAccepted() && isVisible())
        m_form->run(&MainForm::FormCloseQuery);
}

void TMainFM::resizeEvent(QResizeEvent *event)
{
    m_anchors.apply();
    QWidget::resizeEvent(event);
}
