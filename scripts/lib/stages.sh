# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the scripts: one short line on standard error for each stage; a stage's own output
# in a log, of which only the end is shown, with the log's place, when the stage fails; and the
# build's progress as Ninja counts its steps.

stage() {  # stage <what is being done>
    echo "==> $*" >&2
}

failed_log() {  # failed_log <log>: the end of a failed stage's log and where the rest is
    echo "---- the end of $1 ----" >&2
    tail -n 40 "$1" >&2
    echo "---- the whole log is $1 ----" >&2
}

logged() {  # logged <log> <command...>: runs the command with its output in the log
    local log=$1
    shift
    mkdir -p "$(dirname "$log")"
    "$@" >"$log" 2>&1 || {
        local status=$?
        failed_log "$log"
        return $status
    }
}

# Reads lines of the form "[done/total] ..." and shows them: on a terminal as one line rewritten
# in place, otherwise one line at each tenth of the way. Its standard output is meant for the
# user's standard error.
show_progress() {  # show_progress <what the steps are doing>
    local tty=0
    [ -t 2 ] && tty=1
    awk -v tty=$tty -v doing="$1" '
        /^\[[0-9]+\/[0-9]+\] / {
            split(substr($1, 2, length($1) - 2), count, "/")
            done = count[1] + 0; total = count[2] + 0
            if (tty) {
                printf "\r    %d of %d %s", done, total, doing
            } else if (done * 10 >= next_tenth * total) {
                printf "    %d of %d %s\n", done, total, doing
                next_tenth = int(done * 10 / total) + 1
            }
            fflush()
        }
        END { if (tty && done) printf "\n" }'
}

built() {  # built <log> <cmake --build arguments...>: builds, showing Ninja's count of steps
    local log=$1
    shift
    mkdir -p "$(dirname "$log")"
    if NINJA_STATUS='[%f/%t] ' cmake --build "$@" 2>&1 | tee "$log" | show_progress "steps built" >&2; then
        return 0
    fi
    failed_log "$log"
    return 1
}
