#!/bin/sh
# Holds the write lock of the company file $1 from a second process: the sqlite3 shell begins a
# write transaction, says so by the file "$1.held" and keeps it until the file "$1.release"
# exists (a minute at most).
exec sqlite3 "$1" "BEGIN IMMEDIATE;" ".shell touch '$1.held'" \
  ".shell i=0; while [ ! -e '$1.release' ] && [ \$i -lt 1200 ]; do sleep 0.05; i=\$((i+1)); done" \
  "COMMIT;"
