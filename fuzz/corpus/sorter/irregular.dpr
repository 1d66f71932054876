uses
  {$IFDEF X}
  A in 'Base\a.pas', 
  B in b;

// x
{$R *.res}
begin end.