# Many stations on one store (8 stations, 500 items) against the MariaDB of
# scripts/test; the stations themselves live in bench/estacoes_carga.
vuvavir_teste(tst_estacoes LIBS vuvavir_app vuvavir_testes_bancos vuvavir_estacoes_carga)
# Several stations' print workers on one pdf: folder.
vuvavir_teste(tst_pasta_pdf_estacoes LIBS vuvavir_reports)
