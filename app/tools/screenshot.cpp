// Shows the window on a sample project after Open and Sort and saves a picture of it, for the
// README. Settings go to a throw-away file, so a real user's are never read or touched.
//   kelvane-screenshot PROJECT.dpr OUT.png

#include "app/dialogs.h"
#include "app/main.h"
#include "app/propstorage.h"

#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The exit statuses.
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

// Long enough for the editor to lay out and paint the sorted text before it is pictured.
constexpr int settleMilliseconds = 200;

// Nobody is there to answer a dialog: errors go to standard error.
class ConsoleDialogs final : public Dialogs
{
public:
    std::optional<QString> openFileName(QWidget *, const OpenDialogOptions &) override
    {
        return std::nullopt;
    }
    void showError(QWidget *, const QString &caption, const QString &text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        failed = true;
    }
    // Nobody agrees to replace a file.
    bool askYesNo(QWidget *, const QString &, const QString &) override { return false; }
    bool failed = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kelvane-screenshot PROJECT.dpr OUT.png\n");
        return exitUsage;
    }
    QTemporaryDir settingsDir;
    const QString settingsFile = settingsDir.filePath(u"settings.ini"_s);
    const RegPropStorageMan storage(
            [&] { return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat); });
    ConsoleDialogs dialogs;
    TMainFM window(dialogs, storage);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return exitFailure;
    window.cbFile->setEditText(QString::fromLocal8Bit(argv[1]));
    QTest::mouseClick(window.btOpen, Qt::LeftButton);
    QTest::mouseClick(window.btSort, Qt::LeftButton);
    QTest::qWait(settleMilliseconds);
    if (dialogs.failed || !window.grab().save(QString::fromLocal8Bit(argv[2]), "PNG"))
        return exitFailure;
    return 0;
}
