program Warehouse;
{ Учёт заказов склада }
uses
  Forms,
  Orders in 'Source\Orders.pas' {OrdersFM},
  Customers in 'Source\Customers.pas' {Клиенты},
  Settings in 'Source\Base\Settings.pas';
{$R *.res}

begin
  Application.Run;
end.
