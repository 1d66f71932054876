program Console;

{$APPTYPE CONSOLE}

uses
  System.SysUtils;

begin
  Writeln('uses in strings: ''A in B'';');
end.
