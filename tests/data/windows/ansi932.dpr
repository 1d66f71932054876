program Hanbai;
{ ”Ì”„ŠÇ—Fó’‚ÆİŒÉ }
uses
  Forms,
  Zaiko in 'Source\İŒÉ\Zaiko.pas' {İŒÉFM},
  Hyou in 'Source\•\¦\Hyou.pas' {•\FM},
  Juchu in 'Source\ó’\Juchu.pas' {¼Ş­Á­³FM},
  Kihon in 'Source\Base\Kihon.pas';

{$R *.res}

begin
  Application.Run;
end.
