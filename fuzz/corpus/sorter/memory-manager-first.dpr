uses
  ShareMem in 'Z.pas',
  A in 'A.pas';

{$R *.res}