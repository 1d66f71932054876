program Warehouse;
{ Учёт заказов склада }
uses
  Forms,
  Settings  in 'Source\Base\Settings.pas',
  Customers in 'Source\Customers.pas' {Клиенты},
  Orders    in 'Source\Orders.pas' {OrdersFM};
{ Total: 2 customer modules, 1 base modules }
{$R *.res}

begin
  Application.Run;
end.
