library OrdersLib;

{ Important note about DLL memory management: ShareMem must be the
  first unit in your library's USES clause AND your project's (select
  Project-View Source) USES clause if your DLL exports any procedures or
  functions that pass strings as parameters or function results. }

uses
  ShareMem,
  SysUtils,
  Classes,
  OrderApi   in 'Source\OrderApi.pas',
  OrderStore in 'Source\Store\OrderStore.pas',
  StoreBase  in 'Source\Store\StoreBase.pas';
{ Total: 2 customer modules, 1 base modules }
{$R *.res}

exports
  OpenOrders,
  CloseOrders;

begin
end.
