#!/usr/bin/perl
# Stops the processes a session recorded, and only those: a record names a
# process by its pid and start time (/proc/PID/stat field 22) under this boot,
# so a pid that now names another process is left alone.
#
#   session_guard.pl stop RECORD          stops them now; exit status 1 when
#                                         none of them was running any more
#   session_guard.pl watch RECORD PID     prints its own pid and goes on in the
#                                         background, out of PID's process tree,
#                                         until PID is gone, however it ended
#                                         (a timeout kills the whole tree), then
#                                         stops them
#
# RECORD holds lines "boot ID", "pid PID START" (oldest first), "dir PATH"
# (folders removed once the processes are gone) and "work PATH" (removed too
# when the parent died: its own cleanup did not run). A recorded process that leads
# its own process group goes with its group: what it started (a bus's
# services, a program's helpers) goes too. Plain perl-base, no modules beyond
# it, for it runs wherever the scripts do.
use strict;
use warnings;
use POSIX qw(setsid _exit);

sub slurp {
  my ($path) = @_;
  open(my $fh, '<', $path) or return undef;
  local $/;
  my $text = <$fh>;
  close $fh;
  return $text;
}

# [state, pgrp, start] of a process, or () when there is none.
sub stat_of {
  my ($pid) = @_;
  my $stat = slurp("/proc/$pid/stat") // return ();
  $stat =~ s/^.*\) //s or return ();
  my @f = split / /, $stat;    # from field 3 on
  return ($f[0], $f[2], $f[19]);
}

sub boot_id {
  my $id = slurp('/proc/sys/kernel/random/boot_id') // '';
  chomp $id;
  return $id;
}

sub parse_record {
  my ($text) = @_;
  my (@pids, @dirs, @work, $boot);
  for my $line (split /\n/, $text // '') {
    if ($line =~ /^pid (\d+) (\d+)$/) { push @pids, [$1, $2]; }
    elsif ($line =~ /^dir (\/.+)$/) { push @dirs, $1; }
    elsif ($line =~ /^work (\/.+)$/) { push @work, $1; }
    elsif ($line =~ /^boot (\S+)$/) { $boot = $1; }
  }
  return (\@pids, \@dirs, \@work, $boot);
}

# The processes of group PGID, for a leader that was ours. A group id is not
# handed out again while any process is in the group, so its members are ours.
sub members {
  my ($pgid) = @_;
  my @out;
  opendir(my $dh, '/proc') or return ();
  for my $p (grep { /^\d+$/ } readdir $dh) {
    my ($state, $pgrp) = stat_of($p);
    push @out, $p if defined $pgrp && $pgrp == $pgid && $state ne 'Z';
  }
  closedir $dh;
  return @out;
}

# The processes a record still stands for: the recorded process when its
# start time matches, and its group's members unless its pid now names
# another process.
sub targets {
  my ($pid, $start) = @_;
  my ($state, $pgrp, $now) = stat_of($pid);
  return () if defined $now && $now != $start;
  my %t;
  $t{$pid} = 1 if defined $state && $state ne 'Z';
  $t{$_} = 1 for members($pid);
  return keys %t;
}

sub alive {
  my ($state) = stat_of($_[0]);
  return defined $state && $state ne 'Z';
}

sub wait_gone {
  my ($limit, @pids) = @_;
  my $until = time + $limit;
  while (grep { alive($_) } @pids) {
    return 0 if time >= $until;
    select(undef, undef, undef, 0.1);
  }
  return 1;
}

sub stop {
  my ($text, $orphaned) = @_;
  my ($pids, $dirs, $work, $boot) = parse_record($text);
  if (!defined $boot || $boot ne boot_id()) {
    print STDERR "session_guard: the record is from another boot; nothing stopped\n" if @$pids;
    return 0;
  }
  # Politely and newest first, so clients leave before their X server does;
  # each gets 2 s, then whatever is left goes by force.
  my $stopped = 0;
  for my $rec (reverse @$pids) {
    my @t = targets(@$rec) or next;
    $stopped += kill 'TERM', @t;
    wait_gone(2, @t);
  }
  for my $rec (@$pids) {
    my @t = targets(@$rec);
    kill 'KILL', @t if @t;
  }
  my @folders = (@$dirs, $orphaned ? @$work : ());
  system('rm', '-rf', '--', $_) for grep { -e $_ } @folders;
  return $stopped;
}

my ($mode, $record, $parent) = @ARGV;
if (($mode // '') eq 'stop' && defined $record) {
  # Exit status 1: nothing recorded was running any more.
  exit(stop(slurp($record), 0) ? 0 : 1);
} elsif (($mode // '') eq 'watch' && defined $record && defined $parent) {
  my (undef, undef, $since) = stat_of($parent);
  defined $since or exit 1;
  # Out of the caller's process tree, group and session: what kills those
  # (a timeout, a Ctrl-C, a hangup) leaves the guard to do its work.
  defined(my $child = fork) or exit 1;
  _exit(0) if $child;
  setsid();
  $SIG{$_} = 'IGNORE' for qw(HUP INT PIPE);
  $| = 1;
  print "$$\n";
  open(STDOUT, '>', '/dev/null');
  # The record as last read: a stop that the parent began and did not end
  # may have removed it already.
  my $last;
  while (1) {
    my ($state, undef, $start) = stat_of($parent);
    last if !defined $state || $state eq 'Z' || $start != $since;
    $last = slurp($record) // $last;
    select(undef, undef, undef, 0.2);
  }
  stop(slurp($record) // $last, 1);
} else {
  print STDERR "usage: session_guard.pl stop RECORD | watch RECORD PARENT\n";
  exit 2;
}
