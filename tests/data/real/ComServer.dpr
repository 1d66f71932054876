library Reporting;

uses
  ComServ,
  Reporting_TLB in 'Reporting_TLB.pas',
  ReportBase    in 'Source\Base\ReportBase.pas',
  ReportEngine  in 'Source\ReportEngine.pas' {ReportEngine: CoClass};
{ Total: 2 customer modules, 1 base modules }
exports
  DllGetClassObject,
  DllCanUnloadNow,
  DllRegisterServer,
  DllUnregisterServer,
  DllInstall;
{$SETPEOSVERSION 6.0}
{$WEAKLINKRTTI ON}
{$R *.TLB}

{$R *.RES}

begin
end.
