# A store on the three-node Galera cluster of scripts/test: a node that
# dies, a quorum lost and the cluster bootstrapped again.
vuvavir_teste(tst_cluster LIBS vuvavir_app vuvavir_testes_bancos)
set_tests_properties(tst_cluster PROPERTIES TIMEOUT 400)
# A node killed in the middle of the mixed run spread over the nodes.
vuvavir_teste(tst_cluster_queda LIBS vuvavir_app vuvavir_testes_bancos vuvavir_estacoes_carga)
set_tests_properties(tst_cluster_queda PROPERTIES TIMEOUT 300)
