#!/usr/bin/env bash
# Creates a database for the platform on a PostgreSQL server: the platform
# script (storage/halcyon/scripts/platform_database.sql) and, unless
# --no-demo is given, the demo project (storage/app/scripts/demo_project.sql).
#
#   scripts/create-demo-db.sh [options]
#     -h, --host HOST          server host            (default: $PGHOST)
#     -p, --port PORT          server port            (default: $PGPORT)
#     -U, --user USER          user                   (default: $PGUSER)
#     -W, --password PASSWORD  password               (default: $PGPASSWORD;
#                              prefer the environment: arguments are visible
#                              to other users of the machine)
#     -d, --dbname NAME        database to create     (default: $PGDATABASE, else zvdemo)
#     --existing               fill an existing, empty database instead of creating it
#     --no-demo                only the platform script
#     --project-name TEXT      project name    (default: Демонстрационный проект)
#     --package-name TEXT      package name    (default: DEMO)
#
# The placeholders of the platform script (@PROJECT_NAME@, @PACKAGE_NAME@,
# @PACKAGE_CAPTION@, @PACKAGE_MODULE_ALIAS@, @PACKAGE_MODULE_METAALIAS@) are
# filled from the project and package names. Everything runs through psql;
# each script is one transaction, so a failure leaves nothing half-applied.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
storage="${ZV_STORAGE_SOURCE_DIR:-$here/storage}"
platform_sql="$storage/halcyon/scripts/platform_database.sql"
demo_sql="$storage/app/scripts/demo_project.sql"

dbname="${PGDATABASE:-zvdemo}"
existing=0
with_demo=1
project_name="Демонстрационный проект"
package_name="DEMO"

die() { echo "create-demo-db: $*" >&2; exit 1; }
need() { [ $# -ge 2 ] || die "option $1 needs a value"; }

while [ $# -gt 0 ]; do
  case "$1" in
    -h|--host) need "$@"; export PGHOST="$2"; shift 2 ;;
    -p|--port) need "$@"; export PGPORT="$2"; shift 2 ;;
    -U|--user) need "$@"; export PGUSER="$2"; shift 2 ;;
    -W|--password) need "$@"; export PGPASSWORD="$2"; shift 2 ;;
    -d|--dbname) need "$@"; dbname="$2"; shift 2 ;;
    --existing) existing=1; shift ;;
    --no-demo) with_demo=0; shift ;;
    --project-name) need "$@"; project_name="$2"; shift 2 ;;
    --package-name) need "$@"; package_name="$2"; shift 2 ;;
    --help) sed -n '2,24p' "$0"; exit 0 ;;
    *) die "unknown argument: $1 (see --help)" ;;
  esac
done

[ -n "$dbname" ] || die "no database name"
[ -n "$project_name" ] || die "empty project name"
[ -n "$package_name" ] || die "empty package name"
# The placeholders stand inside dollar-quoted literals of the script.
case "$dbname$project_name$package_name" in
  *'$'*) die "database, project and package names must not contain \"\$\"" ;;
esac
[ -f "$platform_sql" ] || die "platform script not found: $platform_sql"
command -v psql >/dev/null || die "psql not found (install postgresql-client)"

# Upper camel case of the project name: words start with a capital letter
# and are joined without blanks.
metaalias="$(ZV_TEXT="$project_name" perl -CSDA -Mutf8 -e '
  my $t = $ENV{ZV_TEXT}; utf8::decode($t) unless utf8::is_utf8($t);
  print join("", map { ucfirst } grep { length } split(/[^\p{L}\p{N}]+/, $t));')"

fill() {
  ZV_DATABASE_NAME="$dbname" ZV_PROJECT_NAME="$project_name" ZV_PACKAGE_NAME="$package_name" ZV_METAALIAS="$metaalias" \
  perl -pe '
    s/\@DATABASE_NAME\@/$ENV{ZV_DATABASE_NAME}/g;
    s/\@PROJECT_NAME\@/$ENV{ZV_PROJECT_NAME}/g;
    s/\@PACKAGE_NAME\@/$ENV{ZV_PACKAGE_NAME}/g;
    s/\@PACKAGE_CAPTION\@/$ENV{ZV_PROJECT_NAME}/g;
    s/\@PACKAGE_MODULE_ALIAS\@/$ENV{ZV_PACKAGE_NAME}/g;
    s/\@PACKAGE_MODULE_METAALIAS\@/$ENV{ZV_METAALIAS}/g;' "$1"
}

psql_db() { PGDATABASE="$1" psql -X -q -v ON_ERROR_STOP=1 "${@:2}"; }

if [ "$existing" -eq 0 ]; then
  # The name goes through a psql variable, which quotes it as an identifier.
  echo "CREATE DATABASE :\"dbname\" ENCODING 'UTF8' TEMPLATE template0;" \
    | psql_db postgres -v dbname="$dbname" -f - \
    || die "could not create database $dbname"
fi

export PGCLIENTENCODING=UTF8
fill "$platform_sql" | psql_db "$dbname" -f - >/dev/null \
  || die "the platform script failed on database $dbname"
if [ "$with_demo" -eq 1 ]; then
  [ -f "$demo_sql" ] || die "demo project script not found: $demo_sql"
  fill "$demo_sql" | psql_db "$dbname" -f - >/dev/null \
    || die "the demo project failed on database $dbname"
fi
echo "create-demo-db: database $dbname is ready"
