program Sample;

{ Order entry for the warehouse team. }

contains
  Forms,
  SysUtils,
  Windows,
  OrdersForm in 'Source\Orders\OrdersForm.pas' {OrdersFM},
  MainForm in 'Source\MainForm.pas' {MainFM},
  BaseDialog in 'Source\Base\BaseDialog.pas' {BaseDialogFM},
  CustomerEdit in 'Source\Customers\CustomerEdit.pas' {CustomerEditFM},
  AppSettings in 'Source\Base\AppSettings.pas',
  OrderLines in 'Source\Orders\OrderLines.pas',
  DataBaseModule in 'Source\Data\DataBaseModule.pas' {DataBaseDM: TDataModule},
  CustomerList in 'Source\Customers\CustomerList.pas' {CustomerListFM},
  Invoices in 'Source\Orders\Invoices\Invoices.pas' {InvoicesFM},
  Logging in 'Source\Base\Logging.pas',
  ReportPreview in 'Source\Reports\ReportPreview.pas' {ReportPreviewFM},
  StockLevels in 'Source\Stock\StockLevels.pas' {StockLevelsFM},
  About in 'Source\About.pas' {AboutFM};


{$R *.res}

begin
  Application.Initialize;
  Application.MainFormOnTaskbar := True;
  Application.Title := 'Orders';
  Application.CreateForm(TMainFM, MainFM);
  Application.CreateForm(TDataBaseDM, DataBaseDM);
  Application.Run;
end.
