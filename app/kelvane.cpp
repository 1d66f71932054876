// The program's entry: the application object, the main window, the message loop.

#include "application.h"
#include "dialogs.h"
#include "main.h"
#include "propstorage.h"
#include "textconvert.h"

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    SystemDialogs dialogs;
    TApplication application(argc, argv, dialogs);
    TApplication::setOrganizationName(toQString(RegPropStorageMan::Organization));
    TApplication::setApplicationName(toQString(RegPropStorageMan::Application));
    // Every window of the program, its error boxes and the file dialog included.
    TApplication::setWindowIcon(QIcon(u":/icons/kelvane.svg"_s));

    const RegPropStorageMan regMain;
    TMainFM MainFM(dialogs, regMain);
    MainFM.show();
    return TApplication::exec();
}
