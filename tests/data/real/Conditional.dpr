program Viewer;

{$IFDEF FPC}
  {$MODE DELPHI}
{$ENDIF}

uses
  {$IFDEF DEBUG}
  FastMM4      in 'Lib\FastMM4.pas',
  {$ENDIF}
  Vcl.Forms,
  Vcl.Themes,
  Vcl.Styles,
  MainView     in 'Source\MainView.pas' {MainViewFM},
  Settings     in 'Source\Settings.pas' {SettingsFM}, // options dialog
  {$IFDEF TRACE}
  TraceBase    in 'Source\Trace\TraceBase.pas',
  TraceView    in 'Source\Trace\TraceView.pas' {TraceViewFM},
  {$ENDIF}
  Viewer.Utils in 'Source\Viewer.Utils.pas';
{ Total: 5 customer modules, 1 base modules }
{$R *.res}

begin
  Application.Initialize;
  TStyleManager.TrySetStyle('Windows10');
  Application.CreateForm(TMainViewFM, MainViewFM);
  Application.Run;
end.
