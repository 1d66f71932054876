program Mixed;
{ you may not use this file except in compliance with the License }
uses
  FastMM4 in 'FastMM4.pas',

  Forms,
  Zulu in 'Zulu.pas', // last
  {$IFDEF DEBUG}
  Beta in 'Beta.pas' {BetaFM}
  ,
  {$ENDIF}
  Alpha in 'Alpha.pas';
{$ELSE}

exports
  DllRegisterServer;

{$R *.res}
begin
end.
