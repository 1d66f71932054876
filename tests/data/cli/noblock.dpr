program Plain;
uses
  Forms, SysUtils;
{$R *.res}
begin
end.
