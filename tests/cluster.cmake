# A store on the three-node Galera cluster of scripts/test: a node that
# dies, a quorum lost and the cluster bootstrapped again.
vuvavir_teste(tst_cluster LIBS vuvavir_testes_bancos)
set_tests_properties(tst_cluster PROPERTIES TIMEOUT 400)
