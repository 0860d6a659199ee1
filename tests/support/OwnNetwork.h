#pragma once

// Puts this test process, and everything it starts from now on, into a network namespace of its own, once
// per process tree: the programs it runs then take their single-instance lock (an abstract socket, which
// lives in a network namespace) apart from a copy the user runs and from the tests run beside it. As root a
// plain network namespace; otherwise one inside a user namespace that maps the user to itself, where the
// system allows those (only while the process has one thread). False when neither could be had: the tests
// then share the lock with every copy of this user, and say so on stderr. Elsewhere than on Linux it does
// nothing.
bool EnterOwnNetworkNamespace();
