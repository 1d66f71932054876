program P;
{ Ð£Ñ }
