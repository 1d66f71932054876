program Café;
{ Grüße € “quoted”  }
uses
  Forms,
  Kasse in 'Source\Kasse.pas' {CaféFM},
  Bestellung in 'Source\Bestellung.pas',
  Artikel in 'Source\Base\Artikel.pas';

{$R *.res}

begin
  Application.Run;end.
