#!/usr/bin/env bash
# Starts or stops the Cloud Firestore emulator and the Firebase Auth emulator for the tests, on
# free loopback ports, and writes where they listen to STATE_DIR/emulators.env.
#   cloudemulators.sh start STATE_DIR
#   cloudemulators.sh stop STATE_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."

action="$1"
state="$2"
project=demo-tivra-note
jar=/usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud-firestore-emulator.jar
firebase=node_modules/.bin/firebase

stop_group() { # pid file
  local file="$1"
  [ -f "$file" ] || return 0
  local pid
  pid="$(cat "$file")"
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM -- "-$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

wait_for() { # url name pid-file log
  for _ in $(seq 1 300); do
    if curl -s -o /dev/null --max-time 1 "$1"; then return 0; fi
    if ! kill -0 "$(cat "$3")" 2>/dev/null; then
      echo "The $2 exited before answering; its output:" >&2
      cat "$4" >&2
      return 1
    fi
    sleep 0.2
  done
  echo "The $2 did not answer within 60 s; its output:" >&2
  cat "$4" >&2
  return 1
}

free_port() {
  node -e "const s=require('net').createServer();s.listen(0,'127.0.0.1',()=>{console.log(s.address().port);s.close();});"
}

case "$action" in
start)
  if [ ! -f "$jar" ]; then
    echo "The Cloud Firestore emulator is missing: $jar is not on this machine. The cloud tests need it." >&2
    exit 1
  fi
  if [ ! -x "$firebase" ]; then
    echo "The Firebase Auth emulator is missing: $firebase (run scripts/install-deps)." >&2
    exit 1
  fi
  stop_group "$state/firestore.pid"
  stop_group "$state/auth.pid"
  mkdir -p "$state"
  state="$(cd "$state" && pwd)"
  firestore_port="$(free_port)"
  auth_port="$(free_port)"
  hub_port="$(free_port)"
  logging_port="$(free_port)"
  cat > "$state/firebase.json" <<JSON
{
  "emulators": {
    "auth": { "host": "127.0.0.1", "port": $auth_port },
    "hub": { "host": "127.0.0.1", "port": $hub_port },
    "logging": { "host": "127.0.0.1", "port": $logging_port },
    "ui": { "enabled": false }
  }
}
JSON
  setsid java -cp "$jar" com.google.cloud.datastore.emulator.firestore.CloudFirestore start \
    --host=127.0.0.1 --port="$firestore_port" --rules="$PWD/resources/firestore.rules" \
    > "$state/firestore.log" 2>&1 < /dev/null &
  echo $! > "$state/firestore.pid"
  NO_UPDATE_NOTIFIER=1 CI=true setsid env -C "$state" "$PWD/$firebase" emulators:start --only auth \
    --project "$project" --config "$state/firebase.json" > "$state/auth.log" 2>&1 < /dev/null &
  echo $! > "$state/auth.pid"
  wait_for "http://127.0.0.1:$firestore_port/" "Cloud Firestore emulator" "$state/firestore.pid" "$state/firestore.log"
  wait_for "http://127.0.0.1:$auth_port/" "Firebase Auth emulator" "$state/auth.pid" "$state/auth.log"
  cat > "$state/emulators.env" <<ENV
FIRESTORE_EMULATOR_HOST=127.0.0.1:$firestore_port
FIREBASE_AUTH_EMULATOR_HOST=127.0.0.1:$auth_port
GCLOUD_PROJECT=$project
ENV
  echo "Cloud Firestore emulator on 127.0.0.1:$firestore_port, Firebase Auth emulator on 127.0.0.1:$auth_port"
  ;;
stop)
  stop_group "$state/firestore.pid"
  stop_group "$state/auth.pid"
  rm -f "$state/emulators.env"
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR" >&2
  exit 2
  ;;
esac
