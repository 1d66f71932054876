{ ***** BEGIN LICENSE BLOCK *****
  Version: MPL 1.1

  The contents of this file are subject to the Mozilla Public License Version
  1.1; you may not use this file except in compliance with the License.

  Software distributed under the License is distributed on an "AS IS" basis,
  WITHOUT WARRANTY OF ANY KIND, either express or implied.
  ***** END LICENSE BLOCK ***** }

program Licensed;

uses
  Forms,
  About in 'About.pas' {AboutFM},
  Main  in 'Main.pas' {MainFM},
  (* Old in 'Old.pas' {OldFM}, *)
  Tools in 'Tools.pas';
{ Total: 3 customer modules, 0 base modules }
{$R *.res}

begin
  Application.Initialize;
  Application.CreateForm(TMainFM, MainFM);
  Application.Run;
end.
