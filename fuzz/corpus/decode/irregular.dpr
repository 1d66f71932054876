program Tools;
uses
  Main in 'Main.pas' {MainFM},
  {$IFDEF DEBUG}
  Trace in 'Debug\Trace.pas', 
  {$ENDIF}
  About in 'About.pas';

{$R *.res}

begin
end.
