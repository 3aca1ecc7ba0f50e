@echo off
rem The example's post-installation step, run in DOS: records that it ran, and where.
echo Star Chart 2.1 was set up by SETUP.BAT, in DOS.>INSTALL.LOG
cd >>INSTALL.LOG
