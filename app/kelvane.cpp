// The program's entry: the application object, the main window, the message loop.

#include "application.h"
#include "dialogs.h"
#include "main.h"
#include "propstorage.h"

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    SystemDialogs dialogs;
    TApplication application(argc, argv, dialogs);
    // Where the remembered settings live: Software\Brenmoor\Kelvane.
    TApplication::setOrganizationName(u"Brenmoor"_s);
    TApplication::setApplicationName(u"Kelvane"_s);
    TApplication::setWindowIcon(QIcon(u":/icons/kelvane.svg"_s));

    const RegPropStorageMan regMain;
    TMainFM MainFM(dialogs, regMain);
    MainFM.show();
    return TApplication::exec();
}
