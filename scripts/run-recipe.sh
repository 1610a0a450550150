#!/usr/bin/env bash
# Installs, builds, and shows recipes and unit serials end to end on this machine: starts a
# throwaway PostgreSQL in build/run-recipe/pg with the line's roles, sets the schema up as
# its owner, publishes samples/ as recipe "demo" as an engineer, then flashes two simulated
# Tarnwicks with it as station "demo-bay", each board named by a scan on standard input, and
# prints the rows and the first-pass yield. Everything stays in build/run-recipe/ for a look.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/simulated_device.sh
scripts/build.sh
scripts/install-packages.sh postgresql sqlite3

root=$(pwd)
work=$root/build/run-recipe
line=$root/build/src/orvaneflash-line
rm -rf "$work"
mkdir -p "$work/pg" "$work/folder"
cp samples/orvaneflash.INI samples/flash509.bin samples/source509.bin "$work/folder/"
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
# The server refuses to run as root: then it runs as nobody.
as_owner=()
if [ "$(id -u)" = 0 ]; then
    chown nobody "$work/pg"
    as_owner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
"${as_owner[@]}" "$bin/initdb" -D "$work/pg/data" -U postgres -A trust -E UTF8 --locale=C >/dev/null
"${as_owner[@]}" "$bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w \
    -o "-k $work/pg -c listen_addresses=''" start >/dev/null
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    "${as_owner[@]}" "$bin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null || true
}
trap cleanup EXIT
conn() { echo "host=$work/pg user=$1 dbname=line"; }
psql -q -h "$work/pg" -U postgres -d postgres <<'SQL'
CREATE ROLE orvaneflash_owner LOGIN;
CREATE ROLE orvaneflash_station NOLOGIN;
CREATE ROLE orvaneflash_reporting NOLOGIN;
CREATE ROLE orvaneflash_engineer NOLOGIN;
CREATE DATABASE line OWNER orvaneflash_owner;
CREATE ROLE "demo-bay" LOGIN IN ROLE orvaneflash_station;
CREATE ROLE quality LOGIN IN ROLE orvaneflash_reporting;
CREATE ROLE ann LOGIN IN ROLE orvaneflash_engineer;
SQL

echo ">>> the administrator sets the schema up"
"$line" --setup-database "$(conn orvaneflash_owner)"
echo ">>> an engineer publishes the folder as recipe demo"
"$line" --publish-recipe demo --from "$work/folder" --note "the samples" --database "$(conn ann)"
"$line" --list-recipes --database "$(conn quality)"

ports=()
for n in 1 2; do
    start_simulated_device "$work/device-$n.out" --expect-algorithm samples/flash509.bin \
        --expect-image samples/source509.bin
    pids+=("$device_pid")
    ports+=("$device_port")
done
echo ">>> station demo-bay flashes recipe demo; a scanner names each board"
printf 'SN-000123\nSN-000124\n' |
    (cd "$work" && "$line" --station demo-bay --database "$(conn demo-bay)" --recipe demo \
        --recipe-cache "$work/cache" --scans - --require-scan --out "$work/out" \
        --journal "$work/journal.sqlite" "${ports[@]}")

echo ">>> the journal's rows"
sqlite3 -header -column "$work/journal.sqlite" \
    "SELECT slot, unit_serial, result, recipe_name, recipe_version, image_sha256 FROM attempts"
echo ">>> first-pass yield per station and day, in the shared database"
psql -h "$work/pg" -U quality -d line -c "
    WITH firsts AS (
      SELECT DISTINCT ON (unit_serial) station, started_utc, result
      FROM orvaneflash_attempts WHERE unit_serial IS NOT NULL AND result <> 'stopped'
      ORDER BY unit_serial, started_utc)
    SELECT station, date_trunc('day', started_utc AT TIME ZONE 'UTC')::date AS day,
           count(*) AS units, count(*) FILTER (WHERE result = 'ok') AS first_pass,
           round(100.0 * count(*) FILTER (WHERE result = 'ok') / count(*), 1) AS yield_percent
    FROM firsts GROUP BY station, day ORDER BY day, station"
