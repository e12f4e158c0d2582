@echo off
rem The Setup program of the example: the installer starts it in the folder
rem it installed into, once every file is in place. The first installation
rem makes the settings from the defaults; a later one keeps the user's. The
rem copy takes its final name only once it is whole.
if exist settings.ini exit /b 0
copy /y default-settings.ini settings.new > nul
move /y settings.new settings.ini > nul
