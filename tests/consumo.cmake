# Consumption review: its statements on every engine; the review, transfer
# and partial bill through the dialogs, offscreen.
vuvavir_teste(tst_consumo_store LIBS vuvavir_testes_bancos)
