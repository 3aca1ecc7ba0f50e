#!/bin/sh
# Harmless post-installation step of the example: records the date of installation.
echo "Star Chart was installed on $(date -u +%Y-%m-%d)." > INSTALL.LOG
