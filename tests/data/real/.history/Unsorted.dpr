program Unsorted;

uses
  Forms,
  Zeta in 'Zeta.pas',
  Alpha in 'Alpha.pas';

{$R *.res}

begin
end.
