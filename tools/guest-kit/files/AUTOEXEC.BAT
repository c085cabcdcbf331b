@echo off
prompt $p$g
path C:\;C:\DEV\GWBASIC;C:\UTILS\EDITOR;C:\UTILS\CALC;C:\NET\ROAMER
C:
cd \
cls
