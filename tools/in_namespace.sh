#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only its loopback
# up: what it binds on loopback addresses meets nothing else on the machine.
#   tools/in_namespace.sh COMMAND [ARGUMENT ...]
exec unshare -n sh -c 'ip link set lo up && exec "$@"' in_namespace "$@"
