uses
  B in 'b.pas',
  A in 'a.pas';
{$R *.res}
