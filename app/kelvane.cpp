// The program's entry: the application object, the main window, the message loop.

#include "app/application.h"
#include "app/dialogs.h"
#include "app/main.h"
#include "app/propstorage.h"
#include "app/textconvert.h"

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
